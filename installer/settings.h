// Settings of the build: the wording and names that change from one
// edition of the installer to the next. Vietnamese texts are bytes in the
// code page of the installer's font vn.bin.
#pragma once

// The program's name, maker and version, as Windows shows them in the
// properties of Setup.exe. Plain macros: the resource compiler reads them
// too (assets/setup.rc), and nothing else of this file.
#define MAVO_PRODUCT_NAME "MAVO"
#define MAVO_FILE_DESCRIPTION "MAVO Setup"
#define MAVO_COMPANY_NAME "MAVO project"
#define MAVO_LEGAL_COPYRIGHT "Copyright (C) MAVO project"
#define MAVO_VERSION_MAJOR 1
#define MAVO_VERSION_MINOR 0
#define MAVO_VERSION_PATCH 0
#define MAVO_VERSION_BUILD 0

#ifndef RC_INVOKED

// Contact addresses, at the end of the graphics check's notice and on the
// licence page.
inline constexpr const char* ContactEmail = "mavo@example.org";
inline constexpr const char* ContactWebsite = "www.example.org/mavo";

// The licence terms: 14 lines of at most 57 bytes (what the licence page
// holds, formats/page_limits.h). Each numbered term and the closing thanks
// begin with six spaces.
inline constexpr int LicenceLineCount = 14;
inline constexpr const char* LicenceLines[LicenceLineCount] = {
    // Bạn phải đồng ý với những điều khoản sau đây
    "B\xABn ph\xA8i \xA6\xE5ng \xFD v\xEDi nh\xF7ng \xA6i\xD2u kho\xA8n sau \xA6\xA1y",
    // trước khi cài đặt chương trình:
    "tr\xA5\xED\x63 khi c\xA7i \xA6\xB5t ch\xA5\xA4ng tr\xD7nh:",
    // 1. Chương trình này miễn phí; bạn có thể sao chép / và tặng nó cho bạn bè.
    "      1. Ch\xA5\xA4ng tr\xD7nh n\xA7y mi\xD4n ph\xDD; b\xABn c\xE3 th\xD3 sao ch\xD0p",
    "v\xA7 t\xB5ng n\xE3 cho b\xABn b\xCD.",
    // 2. Không được thay đổi các thông báo về quyền sở / hữu, cũng không được
    // sửa đổi chương trình.
    "      2. Kh\xA3ng \xA6\xA5\xEE\x63 thay \xA6\xE6i c\xAA\x63 th\xA3ng b\xAAo v\xD2 quy\xD2n s\xEB",
    "h\xF7u, c\xF2ng kh\xA3ng \xA6\xA5\xEE\x63 s\xF6\x61 \xA6\xE6i ch\xA5\xA4ng tr\xD7nh.",
    // 3. Vì chương trình miễn phí, xin bạn cho tác giả / biết bạn dùng nó ở
    // đâu, để tác giả có thể báo cho / bạn khi có phiên bản mới. Bạn chỉ cần
    // gửi cho tác / giả một tấm thiệp chúc mừng miễn phí qua thư điện / tử
    // hoặc qua trang web ghi ở dưới; tác giả xin chân / thành cảm ơn.
    "      3. V\xD7 ch\xA5\xA4ng tr\xD7nh mi\xD4n ph\xDD, xin b\xABn cho t\xAA\x63 gi\xA8",
    "bi\xD5t b\xABn d\xEFng n\xE3 \xEB \xA6\xA1u, \xA6\xD3 t\xAA\x63 gi\xA8 c\xE3 th\xD3 b\xAAo cho",
    "b\xABn khi c\xE3 phi\xA2n b\xA8n m\xEDi. B\xABn ch\xD8 c\xBAn g\xF6i cho t\xAA\x63",
    "gi\xA8 m\xE9t t\xBDm thi\xD6p ch\xF3\x63 m\xF5ng mi\xD4n ph\xDD qua th\xA5 \xA6i\xD6n",
    "t\xF6 ho\xB5\x63 qua trang web ghi \xEB d\xA5\xEDi; t\xAA\x63 gi\xA8 xin ch\xA1n",
    "th\xA7nh c\xA8m \xA4n.",
    // Cảm ơn bạn đã đọc. Mọi ý kiến đóng góp xin gửi / về tác giả theo địa
    // chỉ dưới đây.
    "      C\xA8m \xA4n b\xABn \xA6\xA9 \xA6\xE4\x63. M\xE4i \xFD ki\xD5n \xA6\xE3ng g\xE3p xin g\xF6i",
    "v\xD2 t\xAA\x63 gi\xA8 theo \xA6\xDE\x61 ch\xD8 d\xA5\xEDi \xA6\xA1y.",
};

// Credits lines 2 to 4 (at most 27, 27 and 30 bytes: lines 2 and 3 share
// their rows with the contact lines): the author, class and faculty,
// university. Line 1 is fixed by the licence page.
inline constexpr const char* CreditsLines[3] = {
    "Tr\xBAn Qu\xE8\x63 B\xA8o",                        // Trần Quốc Bảo
    "L\xEDp K45, khoa Tin h\xE4\x63",                    // Lớp K45, khoa Tin học
    "\xB7\xABi h\xE4\x63 B\xAA\x63h khoa H\xA7 N\xE9i",  // Đại học Bách khoa Hà Nội
};

// Defaults of the user details page (at most 40 bytes).
inline constexpr const char* DefaultUserName = "Nguy\xD4n V\xA0n An";  // Nguyễn Văn An
inline constexpr const char* DefaultUserPlace = "H\xA7 N\xE9i";       // Hà Nội

// Slide-show pictures 2 to 4 of the copy page (at most 20 bytes); picture
// 1 is always mavo.gif.
inline constexpr const char* SlidePictures[3] = {"slide2.gif", "slide3.gif", "slide4.gif"};

#endif  // RC_INVOKED
