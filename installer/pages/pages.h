// The installer's pages, in the order the setup driver runs them, and the
// pieces of them that other parts and tests call. Each page draws over
// what the one before left on the screen; a page that ends the run early
// stops the graphics and calls EndRun.
#pragma once

#include <string>

void GraphicsCheckPage();  // graphics_check_page.cpp
void WelcomePage();        // welcome_pages.cpp
void LicencePage();        // welcome_pages.cpp
void UserDetailsPage();    // user_details_page.cpp
void CopyFilesPage();      // copy_files_page.cpp

// What the command line offers in place of the product's defaults, in the
// font's bytes as the fields hold them.
struct OfferedDetails {
    bool hasName = false, hasPlace = false, hasFolder = false;
    std::string name, place, folder;
};
extern OfferedDetails Offered;

// The user details page: the texts typed into its fields.
extern std::string UserNameText;
extern std::string UserPlaceText;
// Writes DestDir + "userinfo.inp" (DestDir ends in "\") from the two texts
// above, offers the desktop shortcut and makes the Start-menu one.
void SaveUserDetails();
// Writes userinfo.inp into folder (ending in "\") from the two texts
// above; strict: a failure ends the program.
void WriteUserInfo(const std::string& folder);
// A folder the installer can install into: a drive letter, ":" and a root
// ("C:\mavo", "d:/x", "C:\"). Anything else would land relative to the
// media folder or the current drive's root.
bool IsFullFolderPath(const std::string& path);
// "" when the folder (the media's names) may take the product; else why
// not: a folder of the system's or the user's own, or a link (docs/deployment.md).
std::string UnusableFolderProblem(const std::string& folder);
// Creates every missing folder along path; false when one cannot be made.
bool CreateFolderPath(const std::string& path);
// True when path (one trailing "\" dropped) names an existing folder,
// asked as path + "\.", so that "C:" is the folder C:\.
bool FolderPathExists(const std::string& path);

// The copy page's status line, under the progress bar.
void ShowStatus(const std::string& text);

// The pages' own globals as at program start.
void ResetGraphicsCheckPage();  // graphics_check_page.cpp
void ResetUserDetailsPage();    // user_details_page.cpp
