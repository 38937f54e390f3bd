#include "uefi/support/option_files.h"

#include "tests/uefi/fake/storage.h"
#include "tests/uefi/fixture.h"
#include "uefi/support/pages.h"

namespace {

class option_files : public testing::Test {
protected:
    static constexpr uint32_t untouched = 0x5a5a;

    option_files() {
        own.files = {{u"a", {"A"}}, {u"dir\\b", {"B"}}, {u"t\tab", {"T"}}, {u"empty", {}}};
        own.files[u"page"] = {page};
        other.files = {{u"dir\\b", {"other"}}};
    }

    status load(std::u16string_view options, uint32_t soft = any_address,
                uint32_t hard = any_address) {
        machine.set_load_options(options);
        address = size = untouched;
        const status result =
            load_option_files(machine.image, u"dtb=", 8, soft, hard, &address, &size);
        if (!failed(result)) {
            loaded.assign(pointer_to<char>(address), size);
            release_pages(size, address);
        }
        return result;
    }

    void expect_failure(std::u16string_view options, status result, const std::string& message) {
        EXPECT_EQ(load(options), result);
        EXPECT_EQ(machine.take_console(), message.empty() ? "" : line(message));
        EXPECT_EQ(address, untouched);
        EXPECT_EQ(size, untouched);
    }

    tidy_machine machine;
    fake::volume own;
    fake::volume other{'1'};
    const std::string page = std::string(4095, 'p') + 'q';
    uint32_t address = 0;
    uint32_t size = 0;
    std::string loaded;
};

TEST_F(option_files, are_found_anywhere_and_joined) {
    const std::u16string longest(255, 'n');
    own.files[longest] = {"L"};
    const std::pair<std::u16string, std::string> cases[] = {
        {u"xdtb=a", "A"},
        {u"dtb=/\\/dir/b\ndtb=empty dtb=a dtb=", "BA"},
        {std::u16string(u"dtb=a") + u'\0' + u"dtb=t\tab", "AT"},
        {u"dtb=" + longest + u"dtb=a", "LA"},
        {u"dtb=page dtb=a dtb=page", page + "A" + page},
    };
    for (const auto& [options, bytes] : cases) {
        EXPECT_EQ(load(options), status::success);
        EXPECT_EQ(loaded, bytes);
    }
    EXPECT_EQ(machine.take_console(), "");
}

TEST_F(option_files, a_file_that_fits_the_last_page_needs_no_new_ones) {
    machine.fail(service::allocate_pages, status::out_of_resources, 2);
    EXPECT_EQ(load(u"dtb=a dtb=a"), status::success);
}

TEST_F(option_files, nothing_to_load_is_not_ready) {
    for (const char16_t* options : {u"", u"dt", u"quiet dtb=", u"dtb=empty"}) {
        EXPECT_EQ(load(options), status::not_ready);
        EXPECT_EQ(address | size, 0);
    }
    machine.image.load_options = nullptr;
    EXPECT_EQ(load_option_files(machine.image, u"dtb=", 8, 0, 0, &address, &size),
              status::not_ready);
    EXPECT_EQ(load_option_files(machine.image, u"dtb=", 8, 0, 0, nullptr, &size),
              status::invalid_parameter);
    EXPECT_EQ(machine.count(service::allocate_pages), 0);
}

TEST_F(option_files, a_device_path_names_another_volume) {
    const fake::path_converter converter;
    EXPECT_EQ(load(u"dtb=Disk(1)/dir/b dtb=dir/b"), status::success);
    EXPECT_EQ(loaded, "otherB");
    EXPECT_EQ(machine.count(service::locate_protocol), 1);

    machine.fail(service::convert_text, status::device_error, 1);
    EXPECT_EQ(load(u"dtb=a"), status::success);
    EXPECT_EQ(machine.take_console(), "");

    machine.fail(service::open_volume, status::unsupported, 1);
    EXPECT_EQ(load(u"dtb=Disk(1)/dir/b"), status::success);
    EXPECT_EQ(loaded, "B");
    EXPECT_EQ(machine.take_console(), line("ERROR: Failed to open volume"));

    machine.fail(service::open_volume, status::device_error, 1);
    expect_failure(u"dtb=Disk(1)/dir/b", status::device_error, "ERROR: Failed to open volume");
}

TEST_F(option_files, odd_device_path_nodes) {
    fake::path_converter converter;
    expect_failure(u"dtb=Disk(1)", status::load_error,
                   "WARNING: Unexpected device path node type: (7f, ff)");

    converter.forced_node = fake::path_node(4, 3, "a");
    expect_failure(u"dtb=Disk(1)/a", status::load_error,
                   "WARNING: Unexpected device path node type: (4, 3)");

    converter.forced_node = fake::bytes_of(efi::device_path{4, 4, 3});
    expect_failure(u"dtb=Disk(1)/a", status::load_error, "");

    converter.forced_node = fake::path_node(4, 4, std::string(1001, 'n'));
    other.files[std::u16string(255, 'n' << 8 | 'n')] = {"cut"};
    EXPECT_EQ(load(u"dtb=Disk(1)/a"), status::success);
    EXPECT_EQ(loaded, "cut");
}

TEST_F(option_files, a_failure_discards_the_earlier_files_too) {
    expect_failure(u"dtb=a dtb=no/such", status::not_found, "ERROR: Failed to open file: no\\such");
    const std::pair<service, const char*> cases[] = {
        {service::handle_protocol, "ERROR: Failed to handle fs_proto"},
        {service::open_volume, "ERROR: Failed to open volume"},
        {service::get_info, "ERROR: Failed to get file info"},
        {service::allocate_pages, "ERROR: Failed to allocate memory for files"},
        {service::read, "ERROR: Failed to read file"},
    };
    for (const auto& [which, message] : cases) {
        machine.fail(which, status::device_error, 2);
        expect_failure(u"dtb=a dtb=page", status::device_error, message);
    }
}

TEST_F(option_files, a_read_that_miscounts_fails) {
    own.files[u"short"] = {.bytes = "abc", .claimed_size = 4};
    own.files[u"long"] = {.bytes = "abc", .read_surplus = 1};
    expect_failure(u"dtb=short", status::load_error, "ERROR: Failed to read file");
    expect_failure(u"dtb=long", status::load_error, "ERROR: Failed to read file");
}

TEST_F(option_files, a_folder_is_never_read) {
    own.files[u"folder"] = {.bytes = "entries", .attribute = 0x10};
    own.files[u"empty_read_only_folder"] = {.attribute = 0x11};
    for (const char16_t* options : {u"dtb=a dtb=folder", u"dtb=a dtb=empty_read_only_folder"}) {
        const size_t reads = machine.count(service::read);
        expect_failure(options, status::load_error, "ERROR: Failed to read file");
        EXPECT_EQ(machine.count(service::read), reads + 1);
    }
}

TEST_F(option_files, sizes_beyond_32_bits_load_nothing) {
    for (const uint64_t claimed : {0x100000001UL, 0xffffffffUL, 0xfffff001UL, UINT64_MAX}) {
        own.files[u"huge"] = {"x", claimed};
        expect_failure(u"dtb=page dtb=huge", status::out_of_resources,
                       "ERROR: Failed to allocate memory for files");
    }
}

TEST_F(option_files, the_soft_limit_yields_only_to_a_lack_of_room) {
    constexpr uint32_t soft = fake::ram_start + 0xfff;
    constexpr uint32_t hard = fake::ram_start + 0xffff;
    EXPECT_EQ(load(u"dtb=page", soft, hard), status::success);
    EXPECT_EQ(address, fake::ram_start);
    EXPECT_EQ(load(u"dtb=page dtb=a", soft, hard), status::success);
    EXPECT_EQ(address, hard + 1 - 0x2000);
    EXPECT_EQ(load(u"dtb=page dtb=a", hard, soft), status::out_of_resources);

    machine.fail(service::allocate_pages, status::not_found, 1);
    EXPECT_EQ(load(u"dtb=a", soft, hard), status::not_found);
}

} // namespace
