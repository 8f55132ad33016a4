# cmake -DIN=FILE -DOUT=FILE -P crlf.cmake: OUT is IN with Windows line ends, so that Notepad
# before Windows 10 shows its lines.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}.part" "${text}")
file(RENAME "${OUT}.part" "${OUT}")
