@rem SPDX-License-Identifier: MIT
@rem Runs the test pack: every test program of both trees, from this folder, elevated.
@rem   run-tests.cmd [--only NAME[,NAME...]] [--results FOLDER]
@rem The results go to results\ beside this file: summary.txt, junit.xml, logs\ and xml\.
@echo off
setlocal
"%~dp0kvbpackrun.exe" %*
exit /b %ERRORLEVEL%
