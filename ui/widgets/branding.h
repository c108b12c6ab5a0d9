#pragma once

// Names and addresses shown in the About box; placeholders until the makers' own are known.
namespace tmv14::Branding {
inline constexpr char DeviceAddress[] = "https://tmv14.example";
inline constexpr char AdapterAddress[] = "https://usb-i2c.example";
inline constexpr char AdapterRightsLine[] = "\u00A9 USB-I2C adapter maker";
}  // namespace tmv14::Branding
