#pragma once

// The addresses shown in the About box; placeholders until the makers' own are known. The line
// naming the adapter maker is a text of the language modules.
namespace tmv14::Branding {
inline constexpr char DeviceAddress[] = "https://tmv14.example";
inline constexpr char AdapterAddress[] = "https://usb-i2c.example";
}  // namespace tmv14::Branding
