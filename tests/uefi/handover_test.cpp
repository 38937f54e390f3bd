// Kernels are written from the README, while every other test shares the stub's own GUIDs.
#include "include/handover.h"
#include "tests/support/files.h"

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

TEST(handover, each_table_has_the_guid_that_the_readme_gives) {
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
