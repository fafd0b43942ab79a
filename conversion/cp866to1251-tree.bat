@echo off
rem cp866to1251-tree.bat SRC DEST [PATTERN]: converts every file of the tree
rem SRC, or only those whose names match PATTERN (*.txt), into DEST under
rem the same folders and names. Stops at the first failure. Hidden and
rem system files are skipped.
setlocal EnableExtensions DisableDelayedExpansion
if "%~2"=="" (
  echo usage: cp866to1251-tree.bat SRC DEST [PATTERN] 1>&2
  exit /b 2
)
if not exist "%~1\" (
  echo cp866to1251-tree.bat: "%~1" is not a folder 1>&2
  exit /b 1
)
set "src=%~f1"
set "dest=%~f2"
set "pattern=%~3"
if not defined pattern set "pattern=*"
if "%src:~-1%"=="\" set "src=%src:~0,-1%"
if "%dest:~-1%"=="\" set "dest=%dest:~0,-1%"
rem Each file's full name starts with SRC and a backslash: that many characters are cut off.
set "rest=%src%\"
set skip=0
:measure
if defined rest (
  set "rest=%rest:~1%"
  set /a skip+=1
  goto measure
)
set "inside=%dest%\"
call set "inside=%%inside:~0,%skip%%%"
if /i "%inside%"=="%src%\" (
  echo cp866to1251-tree.bat: "%~2" is inside "%~1" 1>&2
  exit /b 1
)
rem Windows opens no folder whose name ends in a dot or a blank: the files
rem in it would be passed over unseen, so such a folder stops the work.
set unopened=
for /d /r "%src%" %%d in (*) do (
  set "folder=%%d"
  call :check_folder
)
if defined unopened (
  echo cp866to1251-tree.bat: "%unopened%": Windows cannot open a folder whose name ends in a dot or a blank; rename it 1>&2
  exit /b 1
)
rem A failure ends the work: the files after it are passed over.
set failed=
set converted=
for /r "%src%" %%f in (%pattern%) do (
  if not defined failed (
    set "file=%%f"
    call :convert
  )
)
if defined failed exit /b 1
if not defined converted if not "%~3"=="" (
  echo cp866to1251-tree.bat: no file of "%~1" matches %~3 1>&2
  exit /b 1
)
exit /b 0

:check_folder
if "%folder:~-1%"=="." set "unopened=%folder%"
if "%folder:~-1%"==" " set "unopened=%folder%"
exit /b 0

:convert
call set "target=%dest%\%%file:~%skip%%%"
for %%t in ("%target%") do if not exist "%%~dpt" mkdir "%%~dpt"
cp866to1251 "%file%" "%target%"
if errorlevel 1 set failed=1
set converted=1
exit /b 0
