#include "picture/jpeg_scan_work.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>

namespace {

thread_local qint64 walkedHere = 0;

qint64 roundedUp(qint64 value, qint64 step)
{
    return (value + step - 1) / step * step;
}

} // namespace

qint64 JpegScanWork::budgetFor(qint64 blocks)
{
    return std::max(blocks * passesAtMost, blocksAlways);
}

bool JpegScanWork::admit(const jpeg_decompress_struct &info)
{
    if (info.input_scan_number == m_scan)
        return true;
    m_scan = info.input_scan_number;
    if (m_budget < 0) {
        qint64 blocks = 0;
        for (int c = 0; c < info.num_components; ++c)
            blocks += qint64(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
        m_budget = budgetFor(blocks);
    }
    // libjpeg has set the scan up by now: its MCUs and the blocks of each (one for a scan of one
    // component).
    const qint64 blocks = qint64(info.MCUs_per_row) * info.MCU_rows_in_scan * info.blocks_in_MCU;
    if (m_walked + blocks > m_budget)
        return false;
    m_walked += blocks;
    walkedHere += blocks;
    return true;
}

qint64 JpegScanWork::walkedOnThisThread()
{
    return walkedHere;
}

qint64 JpegScanWork::coefficientBytes(const jpeg_decompress_struct &info)
{
    qint64 bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        bytes += roundedUp(component.width_in_blocks, component.h_samp_factor)
            * roundedUp(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JBLOCK));
    }
    return bytes;
}
