// The fake firmware shares the stub's own GUIDs, so to every other test a wrong one looks right.
#include "include/efi/protocols.h"
#include "include/efi/system.h"
#include "include/efi/tcg.h"
#include "include/handover.h"
#include "tests/support/files.h"
#include "uefi/features/secure_boot.h"

#include <cstdio>
#include <gmock/gmock.h>

namespace {

std::string to_text(const efi::guid& id) {
    char text[37];
    const uint8_t* const rest = id.data4;
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", id.data1,
                  id.data2, id.data3, rest[0], rest[1], rest[2], rest[3], rest[4], rest[5], rest[6],
                  rest[7]);
    return text;
}

TEST(guids, are_the_published_ones) {
    const std::pair<efi::guid, const char*> published[] = {
        {efi::loaded_image_protocol::id, "5b1b31a1-9562-11d2-8e3f-00a0c969723b"},
        {efi::device_path_from_text_protocol::id, "05c99a21-c70f-4ad2-8a5f-35df3343f51e"},
        {efi::file_info::id, "09576e92-6d3f-11d2-8e39-00a0c969723b"},
        {efi::file_system_protocol::id, "964e5b22-6459-11d2-8e39-00a0c969723b"},
        {efi::load_file2_protocol::id, "4006c0c1-fcb3-403e-996d-4a6c8724e06d"},
        {efi::graphics_output_protocol::id, "9042a9de-23dc-4a38-96fb-7aded080516a"},
        {efi::console_out_device::id, "d3b36f2c-d551-11d4-9a46-0090273fc14d"},
        {efi::rng_protocol::id, "3152bca5-eade-433d-862e-c01cdc291f44"},
        {efi::rng_protocol::algorithm_raw, "e43176d7-b6e8-4827-b784-7ffdc4b68561"},
        {efi::pci_io_protocol::id, "4cf5b200-68b8-4ca5-9eec-b23e3f50029a"},
        {efi::memory_attribute_protocol::id, "f4560cf6-40ec-4b4a-a192-bf1d57d0b189"},
        {efi::tcg2_protocol::id, "607f766c-7455-42be-930b-e4d76db2720f"},
        {efi::cc_measurement_protocol::id, "96751a3d-72f4-41a6-a794-ed5d0e67ae6b"},
        {efi::tcg2_final_events_table, "1e2ed096-30e2-4254-bd89-863bbef82325"},
        {efi::cc_final_events_table, "dd4a4648-2de7-4665-964d-21d9ef5fb446"},
        {efi::device_tree_table, "b1b621d5-f19c-41a5-830b-d9152c69aae0"},
        {efi::runtime_properties_table, "eb66918a-7eef-402a-842e-931d21c38ae9"},
        {efi::global_variable, "8be4df61-93ca-11d2-aa0d-00e098032b8c"},
        {machine_owner_variable, "605dab50-e046-4300-abb6-3dd810dd8b23"},
        {boot_memory_map_table, "800f683f-d08b-423a-a293-965c3c6fe2b4"},
        {cpu_state_table, "ef79e4aa-3c3d-4989-b902-07a943e550d2"},
        {memreserve_table, "888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2"},
        {framebuffer_table, "e03fc20a-85dc-406e-b90e-4ab502371d95"},
        {random_seed_table, "1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b"},
        {tpm_event_log_table, "b7799cb0-eca2-4943-9667-1fae07b747fa"},
        {initrd_table, "5568e427-68fc-4f3d-ac74-ca555231cc68"},
    };
    for (const auto& [id, text] : published) {
        EXPECT_EQ(to_text(id), text);
    }
}

TEST(guids, each_table_has_the_one_that_the_readme_gives) {
    const bytes readme = read_file(SOURCE_FOLDER "/README.md");
    const std::pair<efi::guid, const char*> tables[] = {
        {boot_memory_map_table, "memory_map_snapshot"},
        {cpu_state_table, "cpu_state_record"},
        {memreserve_table, "memreserve_entry"},
        {framebuffer_table, "framebuffer_description"},
        {random_seed_table, "random_seed_record"},
        {tpm_event_log_table, "tpm_event_log_record"},
        {initrd_table, "initrd_record"},
    };
    for (const auto& [id, record] : tables) {
        EXPECT_THAT(std::string(readme.begin(), readme.end()),
                    testing::HasSubstr("`" + to_text(id) + "` | `" + record + "`"));
    }
}

} // namespace
