// The packer, and the file that it makes as boot loaders and firmware read it.
#include "tests/support/image.h"

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAreArray;
using testing::HasSubstr;

// The offset counts bytes and the count counts 32-bit words, so words(image, 0x40, 2) reads the
// words at 0x40 and 0x44.
std::vector<uint32_t> words(const boot_image& image, uint32_t offset, uint32_t count) {
    std::vector<uint32_t> result;
    for (uint32_t i = 0; i < count; ++i) {
        result.push_back(word_at(image.content, offset + i * 4));
    }
    return result;
}

// The first word holds the bytes "MZ" that firmware looks for, yet a boot loader executes it: it
// is an exclusive-or on r5, and the same word again undoes it. The branch at 0x20 has the offset
// 0x3f6, so it goes to 0x20 + 8 + 0x3f6 * 4 = 0x1000, where the code section starts.
TEST(image, a_boot_loader_finds_the_kernel_through_the_header) {
    const bytes kernel = demo_kernel(5000);
    const boot_image image = pack_kernel(kernel, 0x5b97c);
    const auto file_size = static_cast<uint32_t>(image.content.size());
    const uint32_t table = word_at(image.content, 0x38);
    // The third word of the table is a file offset, not the size itself. Comparing the table with
    // this value proves nothing about it; the check that the word found there equals the kernel's
    // size does.
    const uint32_t size_word = word_at(image.content, table + 8);
    constexpr uint32_t nop = 0xe1a00000;

    EXPECT_THAT(words(image, 0, 16),
                ElementsAreArray<uint32_t>({0xe2255a4d, 0xe2255a4d, nop, nop, nop, nop, nop, nop,
                                            0xea0003f6, 0x016f2818, 0, file_size, 0x04030201,
                                            0x45454545, table, 0x40}));
    EXPECT_THAT(words(image, table, 7),
                ElementsAreArray<uint32_t>(
                    {6, word_at(to_bytes("KWSZ"), 0), size_word, 0x5b97c, 0x8000, 0x10000, 0}));
    EXPECT_EQ(word_at(image.content, size_word), kernel.size());

    // The stream ends exactly where the size word begins. Were either bound off, xz would meet a
    // wrong magic or stray bytes and could not give the kernel back.
    const std::string stream = write_temporary(
        "payload.xz", {&image.content[image["payload_start"]], &image.content[size_word]});
    EXPECT_EQ(to_bytes(run_program({"xz", "--decompress", "--stdout", stream})), kernel);
    // The listing must show one stream of one block with CRC-32, the ARM converter and LZMA2,
    // since the decoder in lib/xz accepts no other converter and no stronger check. The large
    // dictionary costs nothing at boot, where the output serves as the dictionary.
    EXPECT_THAT(run_program({"xz", "--robot", "--list", "-vv", stream}),
                testing::AllOf(HasSubstr("\nfile\t1\t1\t"), HasSubstr("\tCRC32\t"),
                               HasSubstr("--arm --lzma2=dict=128MiB")));
}

TEST(image, firmware_loads_it_as_it_lies_in_the_file_with_the_arena) {
    const boot_image image = pack_kernel(demo_kernel(50'000));
    // Rounds up to a 4 KiB page, so a payload_end of 0x3a01 gives 0x4000. Both sections have equal
    // offsets in the file and in memory, which lets the same code run whether a boot loader copied
    // the file or firmware loaded its sections.
    const uint32_t data = (image["payload_end"] + 0xfff) & ~0xfffU;
    const uint32_t text_size = data - 0x1000;
    const uint32_t end = (image["bss_end"] + 0x11000 + 0xfff) & ~0xfffU;
    // The data section takes end - data bytes in memory but has just these in the file. Firmware
    // fills the rest with zeros, and that part has to include the arena, or the decoder would work
    // in memory that nobody reserved.
    const auto in_file = static_cast<uint32_t>(image.content.size() - data);

    // clang-format off
    EXPECT_THAT(words(image, 0x40, 64), ElementsAreArray<uint32_t>({
        0x00004550, 0x000201c2, 0, 0, 0, 0x03060090,
        0x1402010b, text_size, end - data, 0, image["uefi_entry_gate"], 0x1000, data,
        0, 0x1000, 0x200, 0, 3, 0, 0, end, 0x1000, 0, 10, 0, 0, 0, 0, 0, 6,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x7865742e, 0x74, text_size, 0x1000, text_size, 0x1000, 0, 0, 0, 0x60000020,
        0x7461642e, 0x61, end - data, data, in_file, data, 0, 0, 0, 0xc0000040,
        0xe320f000, 0xe320f000}));
    // clang-format on
    EXPECT_THAT(words(image, 0x140, (0x1000 - 0x140) / 4), testing::Each(0));
    // The header declares a file alignment of 0x200, and a section's size in the file must be a
    // multiple of it.
    EXPECT_EQ(in_file % 0x200, 0);
    // A budget for the code and whatever else lies ahead of the payload; growth beyond 48 KiB
    // fails here.
    EXPECT_LE(image["payload_start"], 48 * 1024);
}

// xz takes extra options from XZ_OPT, and a block size from there would change the stream if it
// got through. The two spellings of 16 must not matter either.
TEST(packer, its_output_depends_on_its_input_alone) {
    const fs::path kernel = write_temporary("kernel", demo_kernel(2000));
    const fs::path image = temporary_path("image");
    const auto pack = [&](const std::string& bss_size, const std::string& xz_options) {
        run_program(command_line{"env", "XZ_OPT=" + xz_options} + pack_command() +
                    command_line{"--kernel", kernel, "--bss", bss_size, "--image", image});
        return read_file(image);
    };
    const bytes first = pack("16", "");
    EXPECT_EQ(pack("0x10", "--block-size=500"), first);
    // Guards the comparison above: had the packer ignored its options or left the file alone, the
    // images would be equal here too.
    EXPECT_NE(pack("17", ""), first);

    write_file(kernel, demo_kernel(2001));
    // The changed kernel is made an hour older than the image, so a packer that compared times
    // would wrongly keep the old image.
    fs::last_write_time(kernel, fs::last_write_time(image) - std::chrono::hours(1));
    EXPECT_NE(pack("16", ""), first);
}

// The pattern has to match the whole output, and the parts around the complaint exclude newlines,
// so a second line or a stack trace fails the test. The last row passes the image's own path as
// the kernel.
TEST(packer, bad_input_gets_one_line_and_leaves_the_old_image) {
    const std::string kernel = write_temporary("kernel", bytes(0x1000));
    const std::string image = write_temporary("image", to_bytes("old"));
    const struct {
        std::string kernel;
        std::string bss_size;
        std::string complaint;
    } cases[] = {
        {"", "0", "no kernel given"},
        {kernel + "-missing", "0", "No such file"},
        {write_temporary("empty", {}), "0", "is empty"},
        {target_file("demo/demo_kernel"), "0", "is an ELF file.*objcopy -O binary"},
        {kernel, "12k", "not a decimal or 0x number"},
        {kernel, "-1", "not a decimal or 0x number"},
        {kernel, "0x1ffa001", "exceeds 0x1ffb000 bytes"},
        {image, "0", "will not replace"},
    };
    for (const auto& row : cases) {
        // The value is joined to --bss with an equals sign, because -1 as an argument of its own
        // would look like another option.
        process packer(pack_command() + command_line{"--kernel", row.kernel,
                                                     "--bss=" + row.bss_size, "--image", image});
        EXPECT_EQ(packer.wait_for_exit(), 1);
        EXPECT_THAT(packer.output(),
                    testing::MatchesRegex("error: [^\n]*" + row.complaint + "[^\n]*\n"));
        EXPECT_EQ(read_file(image), to_bytes("old"));
    }
    // The limit covers kernel and bss together: 0x1000 + 0x1ffa000 is exactly 0x1ffb000 and
    // passes, while 0x1ffa001 in the table above is one byte too many.
    EXPECT_NO_THROW(pack_kernel(bytes(0x1000), 0x1ffa000));
}

TEST(packer, names_the_image_that_it_cannot_write) {
    // Not even root can make a file in /proc.
    process packer(pack_command() + command_line{"--kernel", write_temporary("kernel", bytes(16)),
                                                 "--image", "/proc/orvex.img"});
    EXPECT_EQ(packer.wait_for_exit(), 1);
    EXPECT_THAT(packer.output(), testing::MatchesRegex("error: /proc/orvex.img: [^\n]*\n"));
}

/// Links the image with one more object, which the script takes for part of `library`.
std::string link_with(const std::string& library, const std::string& assembly) {
    const fs::path boot = temporary_path("build") / "boot";
    const fs::path archive = boot / library;
    const std::string object = temporary_path("fault.o");
    // The R flag marks the section as retained, so the linker keeps it although nothing refers to
    // it. Without it the fault could be discarded before a check sees it.
    const std::string source = write_temporary(
        "fault.s", to_bytes(".arch armv7-a\n.section .text.fault, \"axR\"\n" + assembly + "\n"));
    run_program({"arm-none-eabi-as", "-o", object, source});

    bytes libraries = read_file(target_file("boot/libraries.txt"));
    // An archive member is normally linked just when it defines a missing symbol. The fault object
    // defines none, so --whole-archive has to pull it in.
    append(libraries, to_bytes("--whole-archive\n" + archive.string() + "\n"));
    write_file(boot / "libraries.txt", libraries);
    fs::copy(target_file("boot/image.ld"), boot);
    run_program({"arm-none-eabi-ar", "rc", archive, object});

    // The kernel's content is irrelevant to the link, so the assembly source stands in for it.
    process packer(pack_command() + command_line{"--build", boot.parent_path(), "--kernel", source,
                                                 "--image", temporary_path("image")});
    return packer.wait_for_exit() == 0 ? "linked" : packer.output();
}

// The first row is the control: it shows that an added object links when it does nothing wrong, so
// the refusals in the other rows come from their assembly. The verdict depends on the library too,
// as a rule may bind just the code that runs at a certain stage.
TEST(link_checks, refuse_code_that_would_break_the_boot) {
    const struct {
        std::string library;
        std::string assembly;
        std::string verdict;
    } cases[] = {
        {"libxz.a", "bl memcpy", "linked"},
        {"libxz.a", "bx lr", "ARMv4 cannot run this bx"},
        {"libxz.a", "str r0, .", "a write to .text"},
        {"libxz.a", ".word memcpy", "nothing corrects this absolute address"},
        {"libxz.a", "b boot_entry", "the kernel may have overwritten"},
        {"libxz.a", ".eabi_attribute Tag_CPU_unaligned_access, 1\nnop", "unaligned accesses"},
        {"libxz.a", ".section .data.fault, \"awR\"\n.word 1", "only the stub has initialised data"},
        {"libxz.a", ".section .init_array, \"aw\"\n.word 0", "constructors"},
        {"libearly_code.a", ".word unpack_globals(GOT)", "table may not be corrected yet"},
        {"libearly_code.a", ".word unpack_globals - .", "before the data is ready"},
        {"libuefi_stub.a", "bl unpack_kernel", "before the global offset table is corrected"},
        {"libstart_code.a", ".section .start.cache_clean, \"axR\"\n.zero 0x400",
         "the self-move could"},
        {"libstart_code.a", ".section .start.cache_clean, \"axR\"\nb memcpy",
         "the self-move may have"},
    };
    for (const auto& [library, assembly, verdict] : cases) {
        EXPECT_THAT(link_with(library, assembly), HasSubstr(verdict)) << assembly;
    }
}

} // namespace
