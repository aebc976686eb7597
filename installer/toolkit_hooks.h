// The installer's own toolkit behind the hooks of the parts below it that
// a tool or a test may also run with hooks of their own.
#pragma once

// The packed files poll with PollEvent and TrackTextButtons (so that the
// copy page's Cancel button works while a file is unpacked) and report a
// handled failure in the installer's message box.
void ConnectPackedFiles();
