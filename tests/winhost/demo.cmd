@echo off
rem The module in a host of plain Win32, on the simulated controller GPIB-VXI0::0::INSTR
rem (sim.json): the General sheet, owned by the host's window. The calls: winhost.cpp's opening comment.
set TESSEL_SIM_CONFIG=%~dp0sim.json
"%~dp0winhost.exe" --module "%~dp0..\qxgpibconf\qxgpibconf.dll" --dll-dir "%~dp0..\simulator" --stay vxi:0x0000
