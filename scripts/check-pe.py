#!/usr/bin/env python3
"""Checks the Windows plug-in DLL from outside, as a browser would see it: a 32-bit x86
DLL that exports exactly the three entry points by name, imports only system DLLs, and
carries a version resource whose strings are those of plugin/VersionResource.h.

    check-pe.py NPKelmira.dll plugin/VersionResource.h
"""
import re
import struct
import sys

ENTRY_POINTS = {"NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown"}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "ddraw.dll", "msvcrt.dll"}
# Version resource keys and the macros of VersionResource.h that give their values.
STRINGS = {
    "MIMEType": "KELMIRA_MIME_TYPE", "FileExtents": "KELMIRA_FILE_EXTENTS",
    "FileOpenName": "KELMIRA_FILE_OPEN_NAME", "FileDescription": "KELMIRA_FILE_DESCRIPTION",
    "InternalName": "KELMIRA_INTERNAL_NAME", "OriginalFilename": "KELMIRA_ORIGINAL_FILENAME",
    "FileVersion": "KELMIRA_VERSION_TEXT", "ProductVersion": "KELMIRA_VERSION_TEXT",
}
RT_VERSION = 16


class Pe:
    def __init__(self, data):
        self.data = data
        offset = struct.unpack_from("<I", data, 0x3C)[0]
        if data[offset:offset + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, self.characteristics = struct.unpack_from("<HHIIIHH", data, offset + 4)
        optional = offset + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + 96  # PE32: the data directories follow 96 bytes of fields
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(sections)]

    def offset(self, rva):
        for _, virtual_size, address, raw_size, raw in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise ValueError("address 0x%x lies in no section" % rva)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        rva, _ = self.directories[0]
        if not rva:
            return 0, []
        fields = struct.unpack_from("<IIHHIIIIIII", self.data, self.offset(rva))
        functions, names, name_table = fields[6], fields[7], fields[9]
        return functions, [self.c_string(struct.unpack_from("<I", self.data, self.offset(name_table) + 4 * i)[0])
                           for i in range(names)]

    def imports(self):
        rva, _ = self.directories[1]
        dlls, at = [], self.offset(rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if not any(descriptor):
                return dlls
            dlls.append(self.c_string(descriptor[3]))
            at += 20

    def version_resource(self):
        base, _ = self.directories[2]
        if not base:
            raise ValueError("no resources")
        def entries(directory_rva):
            at = self.offset(directory_rva)
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            return [struct.unpack_from("<II", self.data, at + 16 + 8 * i) for i in range(named + numbered)]
        def first_child(entry):
            return base + (entry & 0x7FFFFFFF)
        for name, target in entries(base):
            if name == RT_VERSION:
                leaf = first_child(entries(first_child(entries(first_child(target))[0][1]))[0][1])
                data_rva, size = struct.unpack_from("<II", self.data, self.offset(leaf))
                start = self.offset(data_rva)
                return self.data[start:start + size]
        raise ValueError("no version resource")


def version_blocks(block):
    """A version-resource block: (key, value bytes, value is text, children)."""
    length, value_length, is_text = struct.unpack_from("<HHH", block, 0)
    end = block.index(b"\0\0", 6)
    while (end - 6) % 2:
        end = block.index(b"\0\0", end + 1)
    key = block[6:end].decode("utf-16-le")
    at = (end + 2 + 3) & ~3
    value_bytes = value_length * 2 if is_text else value_length
    value = block[at:at + value_bytes]
    at = (at + value_bytes + 3) & ~3
    children = []
    while at < length:
        child_length = struct.unpack_from("<H", block, at)[0]
        if child_length == 0:
            break
        children.append(version_blocks(block[at:at + child_length]))
        at = (at + child_length + 3) & ~3
    return key, value, is_text, children


def version_problems(resource, defines):
    """What differs between the version resource and VersionResource.h."""
    problems = []
    key, fixed, _, children = version_blocks(resource)
    wanted_numbers = [int(n) for n in defines["KELMIRA_VERSION_NUMBERS"].split(",")]
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
    numbers = lambda ms, ls: [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
    if key != "VS_VERSION_INFO" or numbers(file_ms, file_ls) != wanted_numbers or \
            numbers(product_ms, product_ls) != wanted_numbers:
        problems.append("fixed version is not %s" % wanted_numbers)
    strings, translation = {}, None
    for child_key, _, _, tables in children:
        if child_key == "StringFileInfo":
            for table_key, _, _, entries in tables:
                for name, value, _, _ in entries:
                    strings[(table_key.upper(), name)] = value.decode("utf-16-le").rstrip("\0")
        if child_key == "VarFileInfo":
            for var_key, value, _, _ in tables:
                if var_key == "Translation":
                    translation = "%04X%04X" % struct.unpack_from("<HH", value, 0)
    if translation is None:
        problems.append("no Translation in VarFileInfo")
    for name, macro in STRINGS.items():
        wanted = defines[macro].strip('"')
        found = strings.get((translation, name))
        if found != wanted:
            problems.append("%s is %r under %s, not %r" % (name, found, translation, wanted))
    return problems


def main(dll_path, header_path):
    data = open(dll_path, "rb").read()
    defines = dict(re.findall(r'^#define (KELMIRA_\w+) (.+?)(?:\s*//.*)?$', open(header_path).read(), re.M))
    pe = Pe(data)
    problems = []
    if pe.machine != 0x14C or pe.magic != 0x10B:
        problems.append("not a 32-bit x86 image (machine 0x%x, optional header 0x%x)" % (pe.machine, pe.magic))
    if not pe.characteristics & 0x2000:
        problems.append("not a DLL")
    functions, names = pe.exports()
    if set(names) != ENTRY_POINTS or functions != len(ENTRY_POINTS):
        problems.append("exports %d functions named %s, not exactly %s" % (functions, sorted(names), sorted(ENTRY_POINTS)))
    imports = pe.imports()
    foreign = [dll for dll in imports if dll.lower() not in SYSTEM_DLLS]
    if foreign:
        problems.append("imports DLLs that are not the system's: %s" % ", ".join(foreign))

    try:
        problems += version_problems(pe.version_resource(), defines)
    except ValueError as error:
        problems.append(str(error))

    print("%s: %d bytes, exports %s; imports %s" % (dll_path, len(data), " ".join(sorted(names)), " ".join(imports)))
    for problem in problems:
        print("  FAILED: " + problem)
    if not problems:
        print("  i386 DLL, the three entry points only, system DLLs only, every version string as in %s" % header_path)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
