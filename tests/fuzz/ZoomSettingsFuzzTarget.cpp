/*
 * Checks each input three ways. The bytes parsed directly must give a zoom step. The same bytes
 * written to the settings file and loaded must give that zoom. That zoom formatted and parsed
 * again must give itself.
 */
#include "ZoomSettingsFuzzTarget.h"

// A file name not yet taken in the temporary folder, so existing settings are never read or
// overwritten; the destructor deletes it.
ZoomSettingsFuzzTarget::ZoomSettingsFuzzTarget()
    : settings (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tarvo2-fuzz", ".settings"))
{
}

ZoomSettingsFuzzTarget::~ZoomSettingsFuzzTarget()
{
    settings.getFile().deleteFile();
}

bool ZoomSettingsFuzzTarget::run (const std::uint8_t* data, std::size_t size)
{
    const int zoom = ZoomSettings::parse (data, size);
    if (! ZoomSettings::isStep (zoom))
        return false;

    if (! settings.getFile().replaceWithData (data, size) || settings.load() != zoom)
        return false;

    const auto written = ZoomSettings::format (zoom);
    return ZoomSettings::parse (written.toRawUTF8(), written.getNumBytesAsUTF8()) == zoom;
}
