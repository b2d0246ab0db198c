"""Writes Nfcinit.<version>.nupkg, the binding's NuGet package, as NuGet
lays one out:

    Nfcinit.nuspec                            id, version, license, readme
    lib/netstandard2.0/Nfcinit.Interop.dll    the binding (AnyCPU)
    runtimes/win-x86/native/nfcinit.dll       what a 32-bit process loads
    runtimes/win-x64/native/nfcinit64.dll     what a 64-bit one loads, with
                           nfcinit-bridge32.exe  its helper
                           nfcinit.dll           and the library it runs
    build/net461/Nfcinit.targets              copies those beside a .NET
                                              Framework program, which
                                              reads no runtimes/ folder
    README.md
    [Content_Types].xml, _rels/.rels          the package's own parts

    python3 make_nupkg.py --version V --out FILE --assembly DLL --x86 DLL
        --x64 DLL --helper EXE --readme MD --targets FILE
"""

import argparse
import hashlib
import sys
from typing import Dict

import reproducible_zip

NUSPEC = """<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd">
  <metadata>
    <id>Nfcinit</id>
    <version>{version}</version>
    <authors>The nfcinit authors</authors>
    <license type="expression">MIT</license>
    <readme>README.md</readme>
    <requireLicenseAcceptance>false</requireLicenseAcceptance>
    <description>P/Invoke binding of nfcinit.dll, the NFC initiator library for Windows, for \
.NET Framework 4.6.1 on and every .NET: one AnyCPU assembly that picks nfcinit.dll in a 32-bit \
process and nfcinit64.dll (with its 32-bit helper) in a 64-bit one. The module's own \
ANTINTERFACE.DLL is not in the package: name it with NFCINIT_ANTENNA or antennaPath.</description>
    <tags>nfc windows native pinvoke</tags>
    <dependencies>
      <group targetFramework=".NETStandard2.0" />
    </dependencies>
  </metadata>
</package>
"""

CONTENT_TYPES = """<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />
  <Default Extension="nuspec" ContentType="application/octet" />
  <Default Extension="dll" ContentType="application/octet" />
  <Default Extension="exe" ContentType="application/octet" />
  <Default Extension="targets" ContentType="application/octet" />
  <Default Extension="md" ContentType="application/octet" />
</Types>
"""

RELS = """<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" \
Target="/Nfcinit.nuspec" Id="R{manifest_id}" />
</Relationships>
"""


def read(path: str) -> bytes:
    with open(path, "rb") as source:
        return source.read()


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("version", "out", "assembly", "x86", "x64", "helper", "readme", "targets"):
        parser.add_argument("--" + option, required=True)
    options = parser.parse_args()
    nuspec = NUSPEC.format(version=options.version).encode("utf-8")
    members: Dict[str, bytes] = {
        "Nfcinit.nuspec": nuspec,
        "lib/netstandard2.0/Nfcinit.Interop.dll": read(options.assembly),
        "runtimes/win-x86/native/nfcinit.dll": read(options.x86),
        "runtimes/win-x64/native/nfcinit64.dll": read(options.x64),
        "runtimes/win-x64/native/nfcinit-bridge32.exe": read(options.helper),
        "runtimes/win-x64/native/nfcinit.dll": read(options.x86),
        "build/net461/Nfcinit.targets": read(options.targets),
        "README.md": read(options.readme),
        "[Content_Types].xml": CONTENT_TYPES.encode("utf-8"),
    }
    # The relationship's ID, from the manifest itself rather than at random.
    manifest_id = hashlib.sha256(nuspec).hexdigest()[:16].upper()
    members["_rels/.rels"] = RELS.format(manifest_id=manifest_id).encode("utf-8")
    reproducible_zip.write(options.out, members)
    return 0


if __name__ == "__main__":
    sys.exit(main())
