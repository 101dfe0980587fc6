// The pure rules of the Windows console side: the colour-to-attribute table and the MSYS/Cygwin
// pseudo-terminal pipe names.

#include <gtest/gtest.h>

#include "platform/terminal.hpp"

namespace {

TEST(PlatformConsole, AttributeTableBothWays) {
  // Colour numbers keep red in bit 0 and blue in bit 2, while console attributes have them the
  // other way round, so 1 maps to 4, 4 to 1 and 3 to 6. Bit 3, the bright half, stays put: 9 gives
  // 12.
  const std::uint16_t foreground[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // Each entry is the foreground value shifted left four bits: colour 3 gives 6, then 96.
  const std::uint16_t background[16] = {0,   64,  32,  96,  16,  80,  48,  112,
                                        128, 192, 160, 224, 144, 208, 176, 240};
  for (int color = 0; color < 16; ++color) {
    EXPECT_EQ(platform::console_foreground_bits(color), foreground[color]) << color;
    EXPECT_EQ(platform::console_background_bits(color), background[color]) << color;
    EXPECT_EQ(platform::console_color_number(foreground[color]), color) << color;
  }
}

TEST(PlatformTerminal, MsysPtyPipeNames) {
  struct Case {
    const wchar_t* name;
    bool pty;
  };
  // The prefix must open the last backslash-separated component, in lower case, and that same
  // component must contain the pty part. So a device path in front is accepted, but
  // `\msys-pty\other-pipe` is not.
  for (const Case& c : {
           Case{L"\\msys-1888ae32e00d56aa-pty0-from-master", true},
           Case{L"\\cygwin-e022582115c10879-pty4-to-master", true},
           Case{L"msys-dd50a72ab4668b33-pty1-to-master", true},
           Case{L"\\Device\\NamedPipe\\msys-1888ae32e00d56aa-pty0-from-master", true},
           Case{L"\\msys-1888ae32e00d56aa-pipe-0x1", false},
           Case{L"\\msys-pty\\other-pipe", false},
           Case{L"\\xmsys-1888-pty0", false},
           Case{L"\\MSYS-1888-pty0", false},
           Case{L"\\cygwin-", false},
           Case{L"", false},
       }) {
    EXPECT_EQ(platform::is_msys_pty_pipe_name(c.name), c.pty);
  }
}

}  // namespace
