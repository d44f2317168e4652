@echo off
rem vornix-setup: makes a directory for the Vornix door, ready for a BBS.
rem
rem   vornix-setup [/help-screen] DIR
rem
rem Makes DIR (when it is not there), writes the default VNXCFG.DAT with
rem vnxcfg, copies the sample start-up and exit screens (and with
rem /help-screen the sample help screen), writes the wrapper vnx.cmd, and
rem prints what to enter in each BBS's door set-up.  A file that is
rem already there is never replaced.  Run it as the user the BBS runs as,
rem from the folder the zip was unpacked into (or by its full path).
rem
rem Exit status 0 when the directory is ready, 1 when something could not
rem be made (the reason is shown), 2 for a bad command line.
setlocal EnableExtensions DisableDelayedExpansion
set "prog=vornix-setup"
set "here=%~dp0"
set "help_screen=no"
set "dir="

:args
if "%~1"=="" goto args_done
if /i "%~1"=="/help-screen" goto help_screen
if /i "%~1"=="--help-screen" goto help_screen
if "%~1"=="/?" goto help
if /i "%~1"=="--help" goto help
if defined dir goto usage
set "dir=%~f1"
shift
goto args
:help_screen
set "help_screen=yes"
shift
goto args
:args_done
if not defined dir goto usage

set "vnx=%here%vnx.exe"
set "vnxcfg=%here%vnxcfg.exe"
if not exist "%vnx%" call :fail "vnx.exe not found beside %prog%" & exit /b 1
if not exist "%vnxcfg%" call :fail "vnxcfg.exe not found beside %prog%" & exit /b 1
if not exist "%here%screens\VNX.ANS" call :fail "no sample screens in %here%screens" & exit /b 1

rem The directory.
call :kind "%dir%"
if "%kind%"=="directory" goto have_dir
if "%kind%"=="other" call :fail "%dir% is there and is not a directory" & exit /b 1
mkdir "%dir%" 2>nul
call :kind "%dir%"
if not "%kind%"=="directory" call :fail "cannot make %dir%" & exit /b 1
echo made   %dir%
:have_dir
rem Whether the directory may be written, with a file that goes again.
type nul > "%dir%\vornix-setup.tmp" 2>nul
if not exist "%dir%\vornix-setup.tmp" call :fail "cannot write in %dir%" & exit /b 1
del "%dir%\vornix-setup.tmp"

rem The configuration: the defaults, written by the editor (Enter accepts).
if exist "%dir%\VNXCFG.DAT" goto kept_config
pushd "%dir%"
echo.| "%vnxcfg%" >nul
popd
if not exist "%dir%\VNXCFG.DAT" call :fail "vnxcfg could not write %dir%\VNXCFG.DAT" & exit /b 1
echo made   %dir%\VNXCFG.DAT (the defaults: run vnxcfg there to change them)
goto screens
:kept_config
echo kept   %dir%\VNXCFG.DAT

:screens
set "screens=VNX.ANS VNX.ASC VNXOFF.ANS VNXOFF.ASC"
if "%help_screen%"=="yes" set "screens=%screens% VNXHLP.ANS VNXHLP.ASC"
set "placed=yes"
for %%s in (%screens%) do call :place %%s
if not "%placed%"=="yes" exit /b 1

rem The wrapper: the door runs in its directory, whatever the BBS's.
if exist "%dir%\vnx.cmd" goto kept_wrapper
echo @echo off> "%dir%\vnx.cmd"
echo rem Runs the Vornix door in its directory; the arguments pass on unchanged.>> "%dir%\vnx.cmd"
echo cd /d "%dir%" ^|^| exit /b 0 >> "%dir%\vnx.cmd"
echo "%vnx%" %%* >> "%dir%\vnx.cmd"
echo exit /b %%errorlevel%% >> "%dir%\vnx.cmd"
if not exist "%dir%\vnx.cmd" call :fail "cannot write %dir%\vnx.cmd" & exit /b 1
echo made   %dir%\vnx.cmd
goto done
:kept_wrapper
echo kept   %dir%\vnx.cmd

:done
echo.
echo The door directory %dir% is ready.  What to enter in your BBS
echo (GUIDE.TXT beside this script says more):
echo.
echo Synchronet: SCFG, External Programs, Online Programs (Doors), add a program
echo   Start-up Directory          %dir%
echo   Command Line                %vnx% %%f
echo   Multiple Concurrent Users   Yes
echo   Native Executable/Script    Yes
echo   I/O Method                  Socket
echo   BBS Drop File Type          Door32.sys
echo   Place Drop File In          Node Directory
echo.
echo Mystic: a menu command
echo   Command                     D3
echo   Data                        %dir%\vnx.cmd %%P
echo.
echo WWIV: wwivconfig, Chains, add one
echo   Command line                %dir%\vnx.cmd %%R -socket %%H
echo   Exec mode                   DOOR32 (Socket)
echo   Multi-user                  Yes
echo.
echo Try it first as the caller: cd /d "%dir%" and run "%vnx%" -local
exit /b 0

rem What %1 is: kind=directory, other (a file) or none, by its attributes.
:kind
set "kind=none"
set "attributes=%~a1"
if not defined attributes exit /b 0
set "kind=other"
if "%attributes:~0,1%"=="d" set "kind=directory"
exit /b 0

rem Copies the sample screen %1 into the directory unless it is there.
:place
if exist "%dir%\%~1" (
  echo kept   %dir%\%~1
  exit /b 0
)
copy /b "%here%screens\%~1" "%dir%\%~1" >nul 2>nul
if exist "%dir%\%~1" goto placed
call :fail "cannot write %dir%\%~1"
set "placed=no"
exit /b 1
:placed
echo made   %dir%\%~1
exit /b 0

:fail
echo %prog%: %~1 1>&2
exit /b 1

:usage
echo usage: %prog% [/help-screen] DIR 1>&2
exit /b 2

:help
echo usage: %prog% [/help-screen] DIR
exit /b 0
