// Secure Boot, really switched on with throwaway keys.
#include "include/arm.h"
#include "tests/firmware/firmware.h"

#include <gmock/gmock.h>
#include <lzma.h>

namespace {

// The member initialisers name both files before the constructor's body runs, so openssl gets
// finished paths. The key is left without a passphrase, which lets the signing tools run
// unattended.
struct key_pair {
    std::string key = temporary_path("key.pem");
    std::string certificate = temporary_path("certificate.pem");

    key_pair() {
        run_program({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                     "/CN=Throwaway", "-keyout", key, "-out", certificate});
    }
};

/// An authenticated write of the certificate to a variable, as the shell's dmpstore loads it.
bytes enrolment(const key_pair& keys, const std::string& name, const bytes& vendor) {
    // In UEFI's terms 1 + 2 + 4 + 0x20: non-volatile, visible to boot services and at runtime, and
    // authenticated by time.
    constexpr uint32_t attributes = 0x27;
    const std::string list = temporary_path("list.esl");
    const std::string signed_list = temporary_path("list.auth");
    run_program({"cert-to-efi-sig-list", keys.certificate, list});
    run_program(
        {"sign-efi-sig-list", "-k", keys.key, "-c", keys.certificate, name, list, signed_list});

    const bytes wide_name = to_utf16(name);
    const bytes data = read_file(signed_list);
    // The two sizes lead the record and count bytes: for "db" the first is 6, terminator included.
    bytes record =
        to_bytes({static_cast<uint32_t>(wide_name.size()), static_cast<uint32_t>(data.size())});
    for (const bytes& field : {wide_name, vendor, to_bytes({attributes}), data}) {
        append(record, field);
    }
    // The checksum covers everything before it, sizes too, so it has to be appended last.
    append(record, to_bytes({lzma_crc32(record.data(), record.size(), 0)}));
    return record;
}

TEST(edk2, under_secure_boot_the_signed_image_boots_and_ignores_a_tree_file) {
    const key_pair keys;
    const std::string signed_image = temporary_path("signed.efi");
    run_program({"sbsign", "--key", keys.key, "--cert", keys.certificate, "--output", signed_image,
                 demo_image().path});

    const bytes security_database = to_bytes({0xd719b2cb, 0x45963d3a, 0xd0dabca3, 0x6f65670e});
    const bytes global_variable = to_bytes({0x8be4df61, 0x11d293ca, 0xe0000daa, 0x8c2b0398});
    // PK goes last, because enrolling it takes the firmware out of setup mode, and later writes to
    // the key variables must then pass its signature checks.
    bytes variables = enrolment(keys, "db", security_database);
    append(variables, enrolment(keys, "PK", global_variable));

    // The firmware shows QEMU's -initrd as a file of that name beside the image.
    const command_line board = edk2();
    // All four runs use the same board and so the same variable store. That is how keys enrolled
    // in the second run still hold in the third and fourth.
    const command_line signed_boot =
        board + command_line{"-kernel", signed_image,
                             "-append", "dtb=initrd",
                             "-initrd", write_temporary("board.dtb", tree_of_model("from a file"))};
    // This shows that the tree file does take effect without keys, so its absence later is down to
    // Secure Boot.
    EXPECT_EQ(boot_in_qemu(signed_boot).text("model"), "from a file")
        << "before any key is enrolled";

    process enrolling(qemu(board + disk({{"keys", variables}})));
    type_into_shell(enrolling, {"dmpstore -all -l keys", "reset -s"});
    // The shell's reset -s powers the machine off, which ends QEMU.
    ASSERT_EQ(enrolling.wait_for_exit(), 0);

    const kernel_report report = boot_in_qemu(signed_boot);
    SCOPED_TRACE(report.evidence);
    expect_sound_handover(report, PSR_MODE_SVC);
    // The status is 0 for success, and the variable itself reads 1.
    EXPECT_THAT(report.numbers("SecureBoot status and value"), testing::ElementsAre(0, 1));
    EXPECT_NE(report.text("model"), "from a file");
    EXPECT_THAT(report.console,
                testing::HasSubstr("EFI stub: UEFI Secure Boot is enabled.\r\n"
                                   "EFI stub: ERROR: Ignoring DTB from command line.\r\n"));

    // direct_boot passes the unsigned demo image. Waiting for the firmware to give up first means
    // the missing stub output is judged after the attempt, not before it.
    process refusing(qemu(board + direct_boot("unsigned")));
    refusing.wait_for("No bootable option");
    EXPECT_THAT(refusing.output(), testing::Not(testing::HasSubstr("EFI stub")));
}

} // namespace
