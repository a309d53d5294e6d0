// SPDX-License-Identifier: MIT
// What each command of the table does: the database's commands, each in the file named
// for what it does.
#pragma once
#include "commands.h"

namespace kvbreg {

// read_commands.cpp: the database shown.
int RunList(const Command& self, const Arguments& args);
int RunShow(const Command& self, const Arguments& args);
// check_command.cpp
int RunCheck(const Command& self, const Arguments& args);
// install_command.cpp: an application installed without a window, and what is wrong
// with its program.
int RunInstall(const Command& self, const Arguments& args);
// launch_command.cpp: a press of the button made through the library, and what became
// of it as the press's own entry in the press log tells.
int RunLaunchByName(const Command& self, const Arguments& args);
int RunLaunchByCommand(const Command& self, const Arguments& args);
// press_commands.cpp: the press log shown.
int RunLog(const Command& self, const Arguments& args);
// version_command.cpp: the numbers of the version resources (also --version and -V).
int RunVersion(const Command& self, const Arguments& args);
// change_commands.cpp: the changes the library makes, told as the file then stands.
int RunUnregister(const Command& self, const Arguments& args);
int RunPolling(const Command& self, const Arguments& args);
int RunUpdate(const Command& self, const Arguments& args);
// question_commands.cpp: the yes-or-no questions the library answers.
int RunPending(const Command& self, const Arguments& args);
int RunAlone(const Command& self, const Arguments& args);
// share_command.cpp
int RunShare(const Command& self, const Arguments& args);
// help.cpp
int RunHelp(const Command& self, const Arguments& args);

} // namespace kvbreg
