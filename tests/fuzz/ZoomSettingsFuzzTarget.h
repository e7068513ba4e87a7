#pragma once

#include "editor/zoom/ZoomSettings.h"

#include <cstddef>
#include <cstdint>

/** Arbitrary bytes as the editor's zoom settings file, as a damaged disk or a hostile user
    would leave it. `run` answers false when the bytes gave anything but a zoom step, when the
    file read gave another zoom than the same bytes parsed, or when the file written for that
    zoom reads back as another. Each input stands alone: the file is rewritten every time. */
class ZoomSettingsFuzzTarget
{
public:
    ZoomSettingsFuzzTarget();
    ~ZoomSettingsFuzzTarget();

    bool run (const std::uint8_t* data, std::size_t size);

private:
    ZoomSettings settings;
};
