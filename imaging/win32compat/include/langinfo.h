/* The local character set's name: UTF-8, the form in which file names reach libisofs here. */
#pragma once

typedef int nl_item;
#define CODESET 14

char *nl_langinfo(nl_item item);
