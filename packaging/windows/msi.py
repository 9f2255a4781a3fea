#!/usr/bin/env python3
"""The Windows installer, ledra-qvd-<version>-win64.msi, from a release folder.

    msi.py FOLDER VERSION OUTPUT.msi [--wxs FILE]

Every file of FOLDER (the folder scripts/release-windows.sh makes, the same
one the zip holds) goes into "Ledra QVD" under Program Files, sub-folders
kept, per machine. The Start menu gets a folder "Ledra QVD" with the window,
the help book and "Prompt do Ledra QVD": a cmd.exe that opens in the user's
Documents with the programs' folder first on its PATH. The PATH itself is
left alone: wixl has no <Environment>, and a PATH written as a registry value
would replace the user's.

An older version is removed before the new one is copied (MajorUpgrade), so
every file of the new version lands as shipped, whatever the dates of the
files installed, and a file the new version no longer has goes; a newer
version installed stops the install. The product code follows from the
version: a new catalogue is shipped as a new version.

Same folder and version, same .wxs, and the same .msi bytes: the product
code follows from the version, the package code from the version and the
files' bytes, the summary's times from SOURCE_DATE_EPOCH (else the commit's
time) and the components' GUIDs from their folders and files (wixl's
Guid="*", which depends on nothing else).
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import uuid
from xml.sax.saxutils import quoteattr

# Never change: Windows finds the installed versions by it.
UPGRADE_CODE = "4E0B8C2A-7D3F-4F61-9A5E-2C6B1D8E4F37"
# The Start menu's component, which has no file to derive one from.
MENU_COMPONENT = "B7D2E5A1-6C4F-4A93-8E1B-3F9A2C7D5E08"
# The namespace of the codes made from the version (uuid5).
NAMESPACE = uuid.UUID("9C1F6E42-3B7A-4D85-8E20-5A4C7B9D1E63")

PRODUCT = "Ledra QVD"
MANUFACTURER = "NORAX"
MENU_WINDOW = "Ledra QVD"
MENU_HELP = "Ajuda do Ledra QVD"
MENU_PROMPT = "Prompt do Ledra QVD"


def fail(message):
    sys.exit("msi.py: " + message)


def msi_version(version):
    # Windows compares the first three fields: major and minor up to 255,
    # build up to 65535.
    parts = version.split(".")
    if not 1 <= len(parts) <= 4 or not all(p.isdigit() for p in parts):
        fail(f"version '{version}' is not a.b.c")
    nums = [int(p) for p in parts] + [0] * (3 - len(parts[:3]))
    if nums[0] > 255 or nums[1] > 255 or nums[2] > 65535:
        fail(f"version '{version}' is out of Windows Installer's range")
    return ".".join(str(n) for n in nums[:3])


def ident(prefix, rel):
    # Identifiers hold letters, digits, '_' and '.', and start with a letter.
    return prefix + re.sub(r"[^A-Za-z0-9_.]", "_", rel)


def files_of(folder):
    tree = {}  # folder relative path -> sorted file names
    for here, dirs, files in os.walk(folder):
        dirs.sort()
        rel = os.path.relpath(here, folder)
        tree["" if rel == "." else rel.replace(os.sep, "/")] = sorted(files)
    return tree


def wxs(folder, version):
    tree = files_of(folder)
    top = tree.get("", [])
    for needed in ("qvd.exe", "qvd-critica.exe", "tabelas.dbf", "anexos.dbf", "DadosOrn.DBF", "VERSAO.TXT"):
        if needed not in top:
            fail(f"no {needed} in {folder}")

    digest = hashlib.sha256(version.encode())
    for d in sorted(tree):
        for f in tree[d]:
            rel = f"{d}/{f}" if d else f
            digest.update(rel.encode() + b"\0")
            with open(os.path.join(folder, rel), "rb") as h:
                digest.update(hashlib.sha256(h.read()).digest())
    product_code = str(uuid.uuid5(NAMESPACE, "product " + version)).upper()
    package_code = str(uuid.uuid5(NAMESPACE, "package " + digest.hexdigest())).upper()

    ids, components, out = set(), [], []
    w = out.append

    def unique(i):
        if i in ids or len(i) > 72:
            fail(f"identifier {i}: taken by another file, or too long")
        ids.add(i)
        return i

    def emit_folder(d, depth):
        pad = "  " * depth
        for f in tree[d]:
            rel = f"{d}/{f}" if d else f
            cid = unique(ident("c_", rel))
            components.append(cid)
            w(f'{pad}<Component Id="{cid}" Guid="*" Win64="yes">')
            w(f'{pad}  <File Id={quoteattr(ident("f_", rel))} Name={quoteattr(f)} '
              f'Source={quoteattr(rel)} KeyPath="yes"/>')
            w(f'{pad}</Component>')
        for sub in sorted(k for k in tree if k and os.path.dirname(k) == d):
            name = os.path.basename(sub)
            w(f'{pad}<Directory Id={quoteattr(unique(ident("d_", sub)))} Name={quoteattr(name)}>')
            emit_folder(sub, depth + 1)
            w(f'{pad}</Directory>')

    head = f"""<?xml version="1.0" encoding="utf-8"?>
<!-- Made by packaging/windows/msi.py from {os.path.basename(os.path.normpath(folder))}; do not edit. -->
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{product_code}" Name="{PRODUCT}" Version="{version}" Manufacturer="{MANUFACTURER}"
           Language="1046" Codepage="1252" UpgradeCode="{UPGRADE_CODE}">
    <Package Id="{package_code}" InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Languages="1046" SummaryCodepage="1252" Manufacturer="{MANUFACTURER}"
             Description="{PRODUCT} {version}" Comments="Crítica dos arquivos DBF enviados à NORAX"/>
    <MajorUpgrade DowngradeErrorMessage="Uma versão mais nova do {PRODUCT} já está instalada: desinstale-a antes de instalar esta."/>
    <Media Id="1" Cabinet="ledra.cab" EmbedCab="yes"/>
    <Icon Id="qvd.ico" SourceFile="qvd.exe"/>
    <Property Id="ARPPRODUCTICON" Value="qvd.ico"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Property Id="ARPNOREPAIR" Value="1"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="{PRODUCT}">"""
    w(head)
    emit_folder("", 5)
    w("""        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Directory Id="MenuLedra" Name="Ledra QVD">""")
    menu(w, "QVDLedra.chm" in top)
    components.append("c_menu")
    w("""        </Directory>
      </Directory>
      <Directory Id="PersonalFolder"/>
    </Directory>
    <Feature Id="Programas" Title="Ledra QVD" Level="1">""")
    for c in components:
        w(f'      <ComponentRef Id="{c}"/>')
    w("""    </Feature>
  </Product>
</Wix>
""")
    return "\n".join(out), package_code


def menu(w, with_help):
    # The Start menu's folder and entries, a component of their own whose
    # key is the folder itself: the folder goes when the product goes.
    pad = "          "
    w(f'{pad}<Component Id="c_menu" Guid="{MENU_COMPONENT}" Win64="yes">')
    w(f'{pad}  <Shortcut Id="menu_janela" Name={quoteattr(MENU_WINDOW)} '
      f'Description="A crítica dos arquivos DBF, na janela" '
      f'Target="[INSTALLDIR]qvd.exe" WorkingDirectory="PersonalFolder"/>')
    if with_help:
        w(f'{pad}  <Shortcut Id="menu_ajuda" Name={quoteattr(MENU_HELP)} '
          f'Description="O livro de ajuda" Target="[INSTALLDIR]QVDLedra.chm" '
          f'WorkingDirectory="INSTALLDIR"/>')
    # cmd strips the outer quotes of what follows /k and runs the rest;
    # %PATH% is cmd's, expanded as it starts.
    prompt = ('/k "set "PATH=[INSTALLDIR];%PATH%" && echo ' + PRODUCT +
              ' [ProductVersion]: qvd-critica --help, qvd-catalogo --verificar"')
    w(f'{pad}  <Shortcut Id="menu_prompt" Name={quoteattr(MENU_PROMPT)} '
      f'Description="Um Prompt de Comando onde qvd-critica e qvd-catalogo são encontrados" '
      f'Target="[System64Folder]cmd.exe" Arguments={quoteattr(prompt)} '
      f'WorkingDirectory="PersonalFolder"/>')
    w(f'{pad}  <RemoveFolder Id="menu_pasta" On="uninstall"/>')
    w(f'{pad}</Component>')


def filetime(epoch):
    return (epoch + 11644473600) * 10_000_000


def fix_summary(msi, package_code, version, epoch):
    # wixl gives every package a fresh package code and its build's clock:
    # the package code is set (msibuild), and the two times, the only
    # VT_FILETIME values of the file, written as the epoch's.
    subprocess.run(["msibuild", msi, "-s", f"{PRODUCT} {version}", MANUFACTURER, "x64;1046",
                    "{" + package_code + "}"], check=True)
    data = bytearray(open(msi, "rb").read())
    now = filetime(int(time.time()))
    day = 86400 * 10_000_000
    found = []
    for m in re.finditer(rb"\x40\x00\x00\x00(.{8})", bytes(data), re.S):
        value = struct.unpack("<Q", m.group(1))[0]
        if abs(value - now) < day:
            found.append(m.start(1))
    if len(found) != 2:
        fail(f"{msi}: {len(found)} summary times found, 2 expected")
    for at in found:
        data[at:at + 8] = struct.pack("<Q", filetime(epoch))
    with open(msi, "wb") as h:
        h.write(data)


def main():
    args = sys.argv[1:]
    keep = None
    if "--wxs" in args:
        i = args.index("--wxs")
        keep = args[i + 1]
        del args[i:i + 2]
    if len(args) != 3:
        fail("usage: msi.py FOLDER VERSION OUTPUT.msi [--wxs FILE]")
    folder, version, output = args
    folder, output = os.path.abspath(folder), os.path.abspath(output)
    version = msi_version(version)
    text, package_code = wxs(folder, version)
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or
                subprocess.run(["git", "log", "-1", "--format=%ct"], capture_output=True,
                               text=True).stdout.strip() or 315532800)
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "ledra-qvd.wxs")
        with open(source, "w", encoding="utf-8") as h:
            h.write(text)
        if keep:
            shutil.copyfile(source, keep)
        part = os.path.join(tmp, "ledra-qvd.msi")
        # The sources are named from the folder, so the .wxs holds no path of
        # this machine's.
        r = subprocess.run(["wixl", "-a", "x64", "-o", part, source], cwd=folder,
                           capture_output=True, text=True)
        # wixl's GLib warnings are noise; anything else is its error.
        noise = [l for l in r.stderr.splitlines() if l.strip() and "GLib-GObject-WARNING" not in l]
        if r.returncode != 0:
            fail("wixl: " + "\n".join(noise))
        fix_summary(part, package_code, version, epoch)
        shutil.move(part, output + ".part")
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
