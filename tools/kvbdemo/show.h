// Printing what the library keeps: the database file and the still-image launch list.
#pragma once
#include <string>

std::string DatabasePath();
bool DatabaseExists();
void ShowDatabase();            // size, settings and one line per record
void ShowStillImageList();      // the applications the still-image service would start
std::string DefaultAppName();   // the record DefaultApp designates, or "(none)"
