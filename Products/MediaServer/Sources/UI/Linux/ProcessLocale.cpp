/*
 * Sets the C library's locale. When the character set is not UTF-8, only LC_CTYPE is replaced,
 * keeping other categories.
 */
#include "UI/Linux/ProcessLocale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

void SetProcessLocaleFromEnvironment()
{
    if (std::setlocale(LC_ALL, "") == nullptr) {
        std::setlocale(LC_ALL, "C.UTF-8");
    }
    UseUtf8Characters();
}

void UseUtf8Characters()
{
    if (std::strcmp(::nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}
