// Until the file layer's wide calls are merged: true when names are UTF-8.
#pragma once
extern bool FileNamesUtf8;
