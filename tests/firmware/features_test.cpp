// What the kernel gets from EDK II's display, RNG, TPM, disks and PCI bus.
#include "include/arm.h"
#include "tests/firmware/firmware.h"

#include <gmock/gmock.h>

namespace {

using testing::_;
using testing::ElementsAre;

const command_line display{"-device", "ramfb"};

class software_tpm {
public:
    software_tpm() { server_.wait_for_file(state_ + ".socket"); }

    command_line options() const {
        return {"-chardev", "socket,id=c,path=" + state_ + ".socket",
                "-tpmdev",  "emulator,id=t,chardev=c",
                "-device",  "tpm-tis-device,tpmdev=t"};
    }

private:
    std::string state_ = temporary_path("tpm");
    process server_{{"swtpm", "socket", "--tpm2", "--tpmstate", "backend-uri=file://" + state_,
                     "--ctrl", "type=unixio,path=" + state_ + ".socket"}};
};

bytes sha256(const bytes& data) {
    return to_bytes(
        run_program({"openssl", "dgst", "-sha256", "-binary", write_temporary("data", data)}));
}

struct tagged_event {
    bytes sha256;
    uint32_t id;
    std::string text;

    bool operator==(const tagged_event&) const = default;
};

/// Reads crypto-agile events, whose digest sizes the first event of `log` gives.
class event_reader {
public:
    explicit event_reader(const bytes& log) {
        for (uint32_t i = 0; i < word_at(log, 56); ++i) {
            const uint32_t algorithm = word_at(log, 60 + i * 4);
            digest_sizes_[algorithm & 0xffff] = algorithm >> 16;
        }
    }

    /// Returns where the next event begins.
    size_t read(const bytes& events, size_t at) {
        constexpr uint32_t sha256_id = 0x0b;
        const bool is_tag_of_pcr_9 = word_at(events, at) == 9 && word_at(events, at + 4) == 6;
        const uint32_t digests = word_at(events, at + 8);
        bytes digest;
        at += 12;
        for (uint32_t i = 0; i < digests; ++i) {
            const uint32_t algorithm = word_at(events, at) & 0xffff;
            if (algorithm == sha256_id) {
                digest.assign(&events.at(at + 2), &events.at(at + 34));
            }
            at += 2 + digest_sizes_.at(algorithm);
        }
        if (is_tag_of_pcr_9) {
            const auto* text = reinterpret_cast<const char*>(&events.at(at + 12));
            pcr_9.push_back({digest, word_at(events, at + 4), {text, word_at(events, at + 8)}});
        }
        return at + 4 + word_at(events, at);
    }

    std::vector<tagged_event> pcr_9;

private:
    std::map<uint32_t, uint32_t> digest_sizes_;
};

/// What a kernel makes of it: the stub's copy of the log, then the final events that came later.
std::vector<tagged_event> pcr_9_events(const kernel_report& report) {
    const bytes record = to_bytes(report.numbers("event log"));
    const bytes log(&record.at(9), &record.at(9 + word_at(record, 0) - 1) + 1);
    EXPECT_EQ(record[8], 2);

    event_reader reader(log);
    size_t at = 32 + word_at(log, 28);
    while (at < log.size()) {
        at = reader.read(log, at);
    }
    EXPECT_EQ(at, log.size());

    const bytes final_events = to_bytes(report.numbers("final events"));
    EXPECT_EQ(word_at(record, 4), 0) << "nobody has asked this firmware for the log before";
    at = 16;
    for (uint32_t i = 0; i < word_at(final_events, 8); ++i) {
        at = reader.read(final_events, at);
    }
    return reader.pcr_9;
}

void expect_ram_disk(const kernel_report& report, const bytes& content) {
    const std::vector<uint32_t> disk = report.numbers("RAM disk base, size and checksum");
    EXPECT_THAT(disk, ElementsAre(_, content.size(), checksum(content)));
    EXPECT_TRUE(lies_in(report, loader_data, disk.at(0), content.size()));
    EXPECT_LE(disk.at(0) + content.size(), (report.number("address") & 0xffc00000) + 0x20000000);
}

TEST(edk2, display_seed_ram_disk_and_event_log) {
    using namespace std::string_literals;
    const bytes ram_disk = demo_kernel(70'001);
    const software_tpm tpm;
    const kernel_report report = boot_in_qemu(
        edk2() + display + tpm.options() + direct_boot("video=efifb:1024x768") +
        command_line{"-device", "virtio-rng-pci", "-initrd", write_temporary("initrd", ram_disk)});
    SCOPED_TRACE(report.evidence);
    expect_sound_handover(report, PSR_MODE_SVC);
    expect_ram_disk(report, ram_disk);

    EXPECT_THAT(report.numbers("frame buffer"),
                ElementsAre(0, 0, 0, 0x70000000, 1024 << 16, 32 << 16 | 768,
                            testing::Ge(0x40000000U), 1024 * 768 * 4, 0, 0x10080000 | 1024 * 4,
                            0x00080808, 0x1808, 0x10000, 0x10000, 0, 0));
    EXPECT_THAT(report.numbers("seed length and checksum"),
                ElementsAre(32, testing::Ne(checksum(bytes(32)))));

    // The firmware lengthens the load options when it has a RAM disk.
    EXPECT_THAT(pcr_9_events(report),
                ElementsAre(tagged_event{sha256(to_utf16("video=efifb:1024x768 initrd=initrd")),
                                         0x8f3b22ed, "LOADED_IMAGE::LoadOptions\0"s},
                            tagged_event{sha256(ram_disk), 0x8f3b22ec, "Orvex initrd\0"s}));
}

TEST(edk2, ram_disk_from_two_files) {
    const bytes first = demo_kernel(4097);
    const bytes second = to_bytes("and a second file");
    process emulator(qemu(
        edk2() +
        disk({{"orvex.efi", demo_image().content}, {"first", first}, {"more/second", second}})));
    type_into_shell(emulator,
                    {"orvex.efi initrd=first initrd=" + first_disk_path + "/\\more\\second"});
    const kernel_report report = await_kernel(emulator);
    SCOPED_TRACE(report.evidence);

    bytes both = first;
    append(both, second);
    expect_ram_disk(report, both);
}

TEST(edk2, a_key_ends_the_wait_after_the_mode_list) {
    // The board's clock counts instructions, so that a slow host cannot use up the ten seconds.
    process emulator(qemu(edk2() + display + direct_boot("quiet video=efifb:list") +
                          command_line{"-icount", "shift=0"}));
    emulator.wait_for("Available graphics modes are 0-2\r\n");
    emulator.wait_for("Mode   1 * : Resolution 800x600-bgr\r\n");
    emulator.wait_for("Press any key to continue (or wait 10 seconds)\r\n");
    emulator.type(" ");
    const kernel_report report = await_kernel(emulator);
    EXPECT_EQ(report.numbers("frame buffer").at(4), 800 << 16);
    const std::vector<uint32_t> clock = report.numbers("clock high, low and frequency");
    EXPECT_LT((uint64_t{clock.at(0)} << 32 | clock.at(1)) / clock.at(2), 10) << "it timed out";
}

TEST(edk2, early_pci_dma_stops_on_request) {
    constexpr uint32_t bus_master = 0x4;
    const command_line bridge{"-device", "pci-bridge,id=bridge,chassis_nr=1", "-device",
                              "virtio-rng-pci,bus=bridge,addr=1"};
    for (const auto& [options, expected] :
         {std::pair{"", bus_master}, {"efi=disable_early_pci_dma", 0}}) {
        const kernel_report report = boot_in_qemu(edk2() + bridge + direct_boot(options));
        EXPECT_EQ(report.number("PCI bridge command") & bus_master, expected) << report.evidence;
    }
}

} // namespace
