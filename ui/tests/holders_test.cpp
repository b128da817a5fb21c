// The holders give back every object, DC, selection, lock and the clipboard; the
// memory DC shows its drawing at the target's coordinates.
#include "ui/gdi_holders.h"

#include <gtest/gtest.h>

#include "winplat/draw.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace holders_test {

namespace {

using winplat::testing::FreshMachine;

// Checks the GDI and system holders. Each one takes a handle, DC, selection, clipboard or lock in
// its constructor and gives it back at the end of its scope. The machine's live DC and GDI object
// counts are taken before a scope and compared after it. MemoryDC is checked for drawing offscreen
// and copying the result back at the target's coordinates, with an explicit area and with the clip
// box.
class Holders : public ::testing::Test {
 protected:
  void SetUp() override {
    m_window =
        CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
  }
  FreshMachine m_machine;
  HWND m_window = nullptr;
};

TEST_F(Holders, EveryHolderGivesBackWhatItTook) {
  // The baseline counts. Every later comparison is relative to these.
  const size_t dcs = winplat::LiveDcCount(), objects = winplat::LiveGdiObjectCount();
  {
    LOGFONTA lf{};
    lf.lfHeight = -11;
    GdiFont font(lf);
    GdiBrush brush(LOGBRUSH{BS_SOLID, RGB(1, 2, 3), 0});
    SolidBrush solid(RGB(4, 5, 6));
    const BYTE rows[] = {0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0};
    // A 4 by 4 one-bit bitmap with 2 bytes per row, built from the local array.
    GdiBitmap bitmap(BITMAP{0, 4, 4, 2, 1, 1, const_cast<BYTE*>(rows)});
    EXPECT_NE(font.Font(), nullptr);
    EXPECT_NE(brush.Brush(), nullptr);
    EXPECT_NE(solid.Brush(), nullptr);
    EXPECT_NE(bitmap.Bitmap(), nullptr);
    ClientDC client(m_window);
    WindowDC whole(m_window);
    EXPECT_NE(client.Dc(), nullptr);
    EXPECT_NE(whole.Dc(), nullptr);
    {
      // The font is selected only while the scope lives. Afterwards the DC's previous font is
      // current again.
      SelectObjectScope selected(client.Dc(), font.Handle());
      EXPECT_EQ(GetCurrentObject(client.Dc(), OBJ_FONT), font.Handle());
    }
    EXPECT_NE(GetCurrentObject(client.Dc(), OBJ_FONT), font.Handle());
    MemoryDC memory(client.Dc(), nullptr);
    // Three DCs: client, window and memory. Five objects: the four holders plus one more that the
    // expectations attribute to the memory DC.
    EXPECT_EQ(winplat::LiveDcCount(), dcs + 3);
    EXPECT_EQ(winplat::LiveGdiObjectCount(), objects + 5);
  }
  {
    InvalidateRect(m_window, nullptr, TRUE);
    PaintDC paint(m_window);
    EXPECT_NE(paint.Dc(), nullptr);
  }
  // Ending the paint holder's scope validated the window, so no update region is left.
  EXPECT_FALSE(GetUpdateRect(m_window, nullptr, FALSE)) << "the paint holder validated the window";
  PAINTSTRUCT theirs{};
  { PaintDC paint(m_window, theirs); }
  // A PAINTSTRUCT passed in by the caller is filled by the holder and stays readable after the
  // holder is gone.
  EXPECT_NE(theirs.hdc, nullptr);
  EXPECT_EQ(winplat::LiveDcCount(), dcs);
  EXPECT_EQ(winplat::LiveGdiObjectCount(), objects);

  { ClientDC none(m_window, nullptr); }  // a null DC is not released
  EXPECT_EQ(winplat::LiveDcCount(), dcs);
}

TEST_F(Holders, TheClipboardAndLockedMemory) {
  HWND other = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  {
    ClipboardScope scope(m_window);
    EXPECT_TRUE(scope.Opened());
    EXPECT_EQ(GetOpenClipboardWindow(), m_window);
  }
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  // Another window holds the clipboard, so the holder's open fails.
  ASSERT_TRUE(OpenClipboard(other));
  {
    ClipboardScope scope(m_window);
    EXPECT_FALSE(scope.Opened());
  }
  EXPECT_EQ(GetOpenClipboardWindow(), other) << "the holder closed nothing it had not opened";
  CloseClipboard();

  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
  {
    GlobalLockScope lock(block);
    // The block is GMEM_FIXED, so locking it returns the block's own address.
    EXPECT_EQ(lock.Pointer(), static_cast<void*>(block));
  }
  SetLastError(0);
  // A second unlock fails with ERROR_NOT_LOCKED, which shows the holder already released its lock.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED)) << "unlocked by the holder";
  GlobalFree(block);
  // A null handle gives a null pointer.
  GlobalLockScope none(nullptr);
  EXPECT_EQ(none.Pointer(), nullptr);
}

TEST_F(Holders, AMemoryDcShowsItsDrawingAtTheTargetsCoordinates) {
  UpdateWindow(m_window);  // painted before the copies, not over them
  const COLORREF background = winplat::Ui().Pixel(m_window, 40, 30);
  HDC target = GetDC(m_window);
  // With the origin at logical x 5, the rectangle {12,12,15,15} lands on pixels 7 to 9 across and
  // 12 to 14 down. The checks therefore subtract 5 from left and 6 from right.
  SetWindowOrgEx(target, 5, 0, nullptr);  // the target's logical x 5 is its pixel 0
  struct Case {
    const char* name;
    bool area;
    RECT drawn;
  } cases[] = {{"an area", true, {12, 12, 15, 15}}, {"the clip box", false, {60, 40, 64, 44}}};
  for (const Case& c : cases) {
    const RECT area{10, 10, 30, 20};
    {
      // One pass uses an explicit area and the other passes null, which uses the target's clip
      // box.
      MemoryDC memory(target, c.area ? &area : nullptr);
      SolidBrush red(RGB(255, 0, 0));
      FillRect(memory.Dc(), &c.drawn, red.Brush());
    }
    EXPECT_EQ(winplat::Ui().Pixel(m_window, c.drawn.left - 5, c.drawn.top), RGB(255, 0, 0)) << c.name;
    EXPECT_EQ(winplat::Ui().Pixel(m_window, c.drawn.right - 6, c.drawn.bottom - 1), RGB(255, 0, 0)) << c.name;
    // Pixel (right - 5, bottom) is one step past the filled corner on both axes, so it must not be
    // red.
    EXPECT_NE(winplat::Ui().Pixel(m_window, c.drawn.right - 5, c.drawn.bottom), RGB(255, 0, 0)) << c.name;
    // Outside the area the window keeps what it had.
    if (c.area) {
      EXPECT_EQ(winplat::Ui().Pixel(m_window, 40, 30), background);
    }
  }
  ReleaseDC(m_window, target);
}

}  // namespace

}  // namespace holders_test
