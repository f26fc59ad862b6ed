#!/usr/bin/python3
# Ansible module: converts INI settings files on a host with Morvane and a conversion scheme.

DOCUMENTATION = r"""
module: morvane
short_description: Convert INI settings files by a Morvane conversion scheme
description:
  - Runs Morvane on the host. First with -check, which writes nothing; only when some file
    would change (apart from the stamp Morvane puts on top) and the task is not in check mode
    does the conversion itself run. So a second run reports no change and leaves the files,
    and their backups, as they are.
  - In check mode only the check runs. In diff mode the unified diff of every file that
    changes is returned in Ansible's diff form.
options:
  scheme:
    description: The conversion scheme (an XML file on the host).
    required: true
    type: path
  binary:
    description: The Morvane program on the host (Morvane.exe on Windows).
    default: morvane
    type: path
  fdir:
    description: The folder of the scheme's relative file names and of the backups (-fdir).
    type: path
  files:
    description: Every file one pattern names, each converted by the scheme's first job
      (-files, "<folder>/<regular expression>/").
    type: str
  input:
    description: The input file of the scheme's first job (-f).
    type: str
  output:
    description: The output file of the scheme's first job (-o).
    type: str
  backup:
    description: Keep a backup of every converted file (false gives -nobackup).
    default: true
    type: bool
  strict:
    description: Every warning is an error; nothing is written (-strict).
    default: false
    type: bool
"""

RETURN = r"""
changed: whether some file changed (would change, in check mode)
backup_file: the backup of the first file that was converted, when one was kept
files: per file, Morvane's report (input, output, changed, backup, warnings, error)
warnings: Morvane's warnings
"""

import json

from ansible.module_utils.basic import AnsibleModule


def morvane(module, extra):
    p = module.params
    command = [p["binary"], p["scheme"]]
    for option, key in (("-fdir", "fdir"), ("-files", "files"), ("-f", "input"),
                        ("-o", "output")):
        if p[key]:
            command += [option, p[key]]
    if not p["backup"]:
        command.append("-nobackup")
    if p["strict"]:
        command.append("-strict")
    command += extra + ["--json", "-"]
    code, out, err = module.run_command(command)
    try:
        report = json.loads(out)
    except ValueError:
        module.fail_json(msg="Morvane gave no result (exit code %d): %s" % (code, err.strip()),
                         rc=code, cmd=command, stderr=err)
    if report.get("status") == "failure":
        module.fail_json(msg=report.get("error") or err.strip(), rc=code, cmd=command,
                         stderr=err, files=report.get("files", []))
    return report


def main():
    module = AnsibleModule(
        argument_spec=dict(
            scheme=dict(type="path", required=True),
            binary=dict(type="path", default="morvane"),
            fdir=dict(type="path"),
            files=dict(type="str"),
            input=dict(type="str"),
            output=dict(type="str"),
            backup=dict(type="bool", default=True),
            strict=dict(type="bool", default=False),
        ),
        mutually_exclusive=[("files", "input"), ("files", "output")],
        supports_check_mode=True,
    )
    check = morvane(module, ["-check"] + (["-diff"] if module._diff else []))
    changed = check["status"] == "changes"
    result = dict(changed=changed, files=check["files"], warnings=[])
    if module._diff:
        result["diff"] = [dict(before_header=f["input"], after_header=f["output"],
                               prepared=f.get("diff", ""))
                          for f in check["files"] if f.get("changed")]
    if changed and not module.check_mode:
        report = morvane(module, [])
        result["files"] = report["files"]
        backups = [f["backup"] for f in report["files"] if f.get("backup")]
        if backups:
            result["backup_file"] = backups[0]
    for f in result["files"]:
        result["warnings"].extend(f.get("warnings", []))
    module.exit_json(**result)


if __name__ == "__main__":
    main()
