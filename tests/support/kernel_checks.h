/*
 * Compares what a kernel reported on its entry with the packed bytes and the mode that the caller
 * expects.
 */
#pragma once

#include "include/arm.h"
#include "tests/support/qemu.h"

#include <gtest/gtest.h>

/// What holds at the kernel's entry on either road.
inline void expect_kernel_runs(const kernel_report& report, const bytes& kernel, uint32_t mode) {
    EXPECT_EQ(report.number("size"), kernel.size());
    EXPECT_EQ(report.number("checksum"), checksum(kernel));
    EXPECT_EQ(report.number("r0"), 0);
    EXPECT_EQ(report.number("cpsr") & PSR_MODE_MASK, mode);
    // Either of the two bits alone makes this fail.
    EXPECT_EQ(report.number("control") & (SCTLR_M | SCTLR_C), 0);
}
