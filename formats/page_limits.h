// What the installer's pages hold, in font cells (8 pixels, one a byte),
// read off the pages (installer/pages/*.cpp) and the toolkit: a text of the
// product must fit where the page draws it. The one value of each, for the
// pages, the product block and mavo-media's checks of a product file.
#pragma once

namespace limits {

// Welcome page: line 1, "Chào mừng Bạn đến với chương trình NAME." at x
// 240 in the form from x 160 to 580, whose right border starts at 576:
// 42 cells. A name too long to end that line (more than 6) goes on the
// next line by itself, with its full stop.
constexpr int WelcomeLineCells = (576 - 240) / 8;
constexpr int WelcomeNameBytes = WelcomeLineCells - 1;

// Licence page: lines at x 220, y 80 ... 340 (20 apart), above the
// credits at y 372; the form from x 160 to 680, its right border at 676:
// 57 cells (a longer line would run over the border).
constexpr int LicenceLines = 14;
constexpr int LicenceBytes = (676 - 220) / 8;

// Credits 2 to 4 at x 220, y 388, 404, 420. Lines 2 and 3 share their
// rows with "Email: ..." and "Website: ..." at x 440; line 4 has the row
// to itself and keeps the build's limit of 30 bytes.
constexpr int CreditLines = 3;
constexpr int CreditBesideContactBytes = (440 - 220) / 8;
constexpr int CreditLastBytes = 30;

// The contact lines at x 440 end at the form's border.
constexpr int ContactCells = (676 - 440) / 8;
constexpr int EmailBytes = ContactCells - 7;    // after "Email: "
constexpr int WebsiteBytes = ContactCells - 9;  // after "Website: "

// User details page: the defaults are set into fields of at most 40
// bytes; the folder is a full path, typed in the plain (ASCII) field.
constexpr int DefaultBytes = 40;

// Copy page: up to 4 pictures, each name at most 20 bytes.
constexpr int Slides = 4;
constexpr int SlideNameBytes = 20;

// The window title, shown by Windows in the caption bar.
constexpr int TitleBytes = 80;

// Names below the destination folder: the shortcut's program and icon,
// and the shortcut's own name on the desktop.
constexpr int ShortcutPathBytes = 200;
constexpr int ShortcutNameBytes = 100;

// Texts Windows shows (the version resource, the list of installed apps).
constexpr int WindowsTextBytes = 200;

// Setup's own icon.
constexpr long IconFileBytes = 1 << 20;

}  // namespace limits
