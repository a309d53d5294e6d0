// SPDX-License-Identifier: MIT
// Showing what the library keeps: the database, through the kvbreg tool beside the
// demo, and the still-image launch list.
#pragma once
#include <string>

std::string DatabasePath();
// Runs "kvbreg ARGS" beside the demo, its output going where the demo's goes; its exit code.
int Kvbreg(const std::string& args);
void ShowDatabase();                                   // "kvbreg list"
void ShowStillImageList();                             // the applications the service would start
std::string StillImageCommand(const std::string& name);   // one entry's command line, or ""
