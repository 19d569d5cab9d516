/*
 * Stores a file name as readable text plus, when that text differs from the name, an escaped copy,
 * and on reading prefers the copy if there is one.
 */
#include "Model/FileNameAttribute.h"

#include <tinyxml.h>

#include "File/ZelFileName.h"
#include "System/WideText.h"

std::string FileNameBytesAttribute(std::string_view name)
{
    return std::string(name) + "_BYTES";
}

void WriteFileNameAttribute(TiXmlElement& element, std::string_view name, std::wstring_view value)
{
    const std::wstring shown = Zel::ShownFileName(value);
    element.SetAttribute(std::string(name), WideToUtf8(shown));
    // Names that show unchanged, the usual case, get one attribute only.
    if (shown != value) {
        element.SetAttribute(FileNameBytesAttribute(name), Zel::EscapedFileNameBytes(value));
    }
}

std::wstring ReadFileNameAttribute(std::wstring shown, const char* bytes)
{
    return bytes != nullptr ? Zel::FileNameOfEscapedBytes(shown, bytes) : shown;
}
