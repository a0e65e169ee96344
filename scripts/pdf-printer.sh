#!/usr/bin/env bash
# Optional: gives the programs under Wine a printer that writes PDF files. Installs Debian's
# CUPS and its PDF back end when missing, starts the CUPS scheduler when none runs, makes
# sure the queue "PDF" exists and tells where the files go. Wine lists the CUPS queues in
# its print dialog: choose "PDF" there. Every printed calculation page is a job of its own,
# so every page becomes a file of its own. Nothing of the build or the tests needs it.
set -euo pipefail

packages=(cups printer-driver-cups-pdf)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

running() { lpstat -r 2>/dev/null | grep -q '^scheduler is running'; }
if ! running; then
  echo "starting the CUPS scheduler"
  "${sudo_cmd[@]}" service cups start >/dev/null 2>&1 || "${sudo_cmd[@]}" /usr/sbin/cupsd
  for _ in $(seq 50); do running && break; sleep 0.2; done
  running || { echo "the CUPS scheduler did not start" >&2; exit 1; }
fi

if ! lpstat -p PDF >/dev/null 2>&1; then
  echo "adding the printer queue \"PDF\""
  # lpadmin warns that printer drivers are deprecated; the PDF back end still needs its own.
  "${sudo_cmd[@]}" lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
fi
lpstat -p PDF

# The PDF back end writes into the folder its configuration names, ${HOME}/PDF by default,
# for the user who printed.
out=$(sed -n 's/^Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf | tail -n 1)
out=${out:-'${HOME}/PDF'}
echo "PDF files go to: ${out//'${HOME}'/$HOME} (one file per printed page, named after the job: ZEPTA...)"
