// Stopping DMA from PCI devices before the kernel can guard against it.
#pragma once

/// Disconnects the drivers of the devices behind bridges, then ends the bridges' bus mastering.
void stop_pci_bridge_dma();
