// mavo.exe: the demo product that the installer installs. It opens one
// window with the product's name and, beside it, the user's name and
// place as the installer wrote them into userinfo.inp next to this
// program. Those are bytes in the installer's Vietnamese code page, so
// they are drawn with the installer's own font (vn.bin, built in), which
// shows them right whatever fonts the system has.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::uint8_t Glyphs[4096] = {
#include "vn_glyphs.inc"
};

constexpr int Width = 640;
constexpr int Height = 360;
constexpr std::uint32_t Face = 0xECE9D8;    // 236, 233, 216
constexpr std::uint32_t Title = 0x0054E3;   // the title blue
constexpr std::uint32_t Accent = 0xFFAA28;  // orange
constexpr std::uint32_t Ink = 0x000000;
constexpr std::uint32_t Blue = 0x0000BF;
constexpr std::uint32_t White = 0xFFFFFF;

struct Details {
    bool found = false;
    std::string name, place;
    int lessons = 0;
};
Details Info;

std::vector<std::uint32_t> Canvas(Width * Height);

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n < MAX_PATH ? n : 0);
    std::size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

// userinfo.inp: "[User]", the name, the place, "[end]", lines ending in
// CR LF; read as the installer wrote it, at most 255 bytes a line.
void ReadDetails() {
    std::string folder = ProgramFolder();
    std::FILE* f = std::fopen((folder + "userinfo.inp").c_str(), "rb");
    if (f != nullptr) {
        std::vector<std::string> lines(1);
        int c;
        while ((c = std::fgetc(f)) != EOF && lines.size() <= 4) {
            if (c == '\n') lines.emplace_back();
            else if (c != '\r' && lines.back().size() < 255) lines.back() += static_cast<char>(c);
        }
        std::fclose(f);
        if (lines.size() >= 3 && lines[0] == "[User]") {
            Info.found = true;
            Info.name = lines[1];
            Info.place = lines[2];
        }
    }
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "lesson*.dat").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do ++Info.lessons;
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
}

void Fill(int x1, int y1, int x2, int y2, std::uint32_t c) {
    for (int y = y1; y < y2 && y < Height; ++y)
        for (int x = x1; x < x2 && x < Width; ++x)
            if (x >= 0 && y >= 0) Canvas[y * Width + x] = c;
}

// Text in the installer's font, each glyph pixel a scale x scale block.
void Text(int x, int y, const std::string& s, std::uint32_t c, int scale) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::uint8_t* g = Glyphs + 16 * static_cast<std::uint8_t>(s[i]);
        for (int r = 0; r < 16; ++r)
            for (int b = 0; b < 8; ++b)
                if (g[r] & (0x80 >> b))
                    Fill(x + (8 * static_cast<int>(i) + b) * scale, y + r * scale,
                         x + (8 * static_cast<int>(i) + b + 1) * scale, y + (r + 1) * scale, c);
    }
}

void Draw() {
    Fill(0, 0, Width, Height, Face);
    Fill(0, 0, Width, 96, Title);
    Fill(0, 96, Width, 100, Accent);
    Text(24, 16, "MAVO", White, 4);
    Text(216, 24, "Vietnamese lessons", White, 2);
    Text(218, 58, "Demo edition", 0xFFE096, 1);
    if (Info.found) {
        Text(24, 124, "Installed for", Ink, 1);
        // Twice the font's size while it fits; a long name (up to 40 bytes)
        // at its own size.
        auto scale = [](const std::string& t) { return 24 + 16 * static_cast<int>(t.size()) <= Width ? 2 : 1; };
        Text(24, 148, Info.name, Blue, scale(Info.name));
        Text(24, 196, Info.place, Blue, scale(Info.place));
    } else {
        Text(24, 124, "userinfo.inp is not beside mavo.exe:", Ink, 1);
        Text(24, 144, "run Setup.exe to install MAVO.", Ink, 1);
    }
    std::string lessons = std::to_string(Info.lessons) + (Info.lessons == 1 ? " lesson" : " lessons") + " installed";
    Text(24, 268, lessons, Ink, 1);
    Text(24, 300, "Ch\xA7o m\xF5ng B\xABn \xA6\xD5n v\xEDi MAVO.", 0x3A6EA5, 2);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = Width;
        bi.bmiHeader.biHeight = -Height;  // rows top first
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, Width, Height, 0, 0, 0, Height, Canvas.data(), &bi, DIB_RGB_COLORS);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE) DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    ReadDetails();
    Draw();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "MavoIcon");
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = "MavoDemo";
    if (!RegisterClassA(&wc)) return 1;
    RECT r = {0, 0, Width, Height};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRect(&r, style, FALSE);
    HWND hwnd = CreateWindowExA(0, "MavoDemo", "MAVO", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (hwnd == nullptr) return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return 0;
}
