# The front door. CMake does the work: build/target is the code that ships, build/host the tests.

BUILD ?= build
IMAGE ?= $(BUILD)/orvex.img
KERNEL_BSS ?= 0
LIBFDT_TARBALL ?=
APPEND ?= efi=debug

export KERNEL KERNEL_BSS IMAGE APPEND
export PYTHONDONTWRITEBYTECODE = 1

CONFIGURE = cmake -S . -G Ninja --no-warn-unused-cli -DLIBFDT_TARBALL="$(LIBFDT_TARBALL)"
PACK = python3 tools/pack.py --build $(BUILD)/target
DEMO_IMAGE = $(BUILD)/demo.img
QEMU = timeout --foreground 120 qemu-system-arm -M virt,highmem=off -cpu cortex-a15 -m 1024 \
	-display none -nic none -monitor none -serial stdio -semihosting -kernel $(DEMO_IMAGE)
EDK2 = -drive if=pflash,format=raw,readonly=on,file=/usr/share/AAVMF/AAVMF32_CODE.fd \
	-drive if=pflash,format=raw,snapshot=on,file=/usr/share/AAVMF/AAVMF32_VARS.fd

.PHONY: run run-uefi image test bench lint clean target host demo-image
.NOTPARALLEL:
.SILENT:

run: packages-run demo-image
	$(QEMU)

run-uefi: packages-run-uefi demo-image
	$(QEMU) $(EDK2) -device ramfb -device virtio-rng-pci -append "$$APPEND"

image: target
	$(PACK) --kernel="$$KERNEL" --bss="$$KERNEL_BSS" --image="$$IMAGE" --elf $(BUILD)/orvex.elf

test: host
	cmake --build $(BUILD)/host
	ctest --test-dir $(BUILD)/host --parallel $$(nproc) --output-on-failure --no-tests=error

bench: host
	cmake --build $(BUILD)/target --target bench_programs
	cmake --build $(BUILD)/host --target bench

lint: packages-lint host
	tools/lint.sh $(BUILD)

clean:
	rm -rf $(BUILD)

demo-image: target
	$(PACK) --kernel $(BUILD)/target/demo/kernel.bin --bss 0x40000 --image $(DEMO_IMAGE) \
		--elf $(BUILD)/demo.elf

target: packages-build
	$(CONFIGURE) -B $(BUILD)/target --toolchain cmake/arm-none-eabi.cmake >/dev/null
	cmake --build $(BUILD)/target >$(BUILD)/target.log || { cat $(BUILD)/target.log; exit 1; }

host: packages-test target
	$(CONFIGURE) -B $(BUILD)/host -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null

packages-%:
	tools/install_packages.sh $*
