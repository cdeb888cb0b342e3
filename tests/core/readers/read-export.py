#!/usr/bin/env python3
"""Reads an export with an independent reader and compares its cells with the expected ones.

usage: read-export.py KIND FILE EXPECTED_JSON
KIND: xlrd (the workbook), xlrd-936 (the same, reading the code page 936 the workbook declares as
      Windows does: Python's GBK table lacks its one-byte euro sign 0x80, and plain xlrd refuses a
      workbook holding one), ssconvert (the workbook converted to CSV), ssconvert-numbers (the
      workbook's numbers, column by column), ssconvert-ascii (every cell present, the ASCII ones
      exact: Gnumeric decodes a single worksheet's 8-bit text as Windows-1252), libreoffice (the
      workbook converted to CSV by LibreOffice headless, when it is installed),
      csv (';'-separated, code page 936), text (tab-separated, code page 936, spreadsheet quoting), utf8-text (the
      same in UTF-8), rtf (unrtf's HTML must hold every cell), rtf-table (unrtf's HTML table, cell
      by cell).
EXPECTED_JSON: a list of rows, each a list of cells (text, a number, or null for an empty cell).
Exit status 0 when the reader's cells equal the expected ones, 1 with a report otherwise.
"""
import codecs
import csv
import html
import io
import json
import os
import re
import subprocess
import sys
import tempfile


def same(got, want):
    if want is None:
        return got in (None, '')
    if isinstance(want, (int, float)) and not isinstance(want, bool):
        try:
            return abs(float(got) - float(want)) <= 1e-9 * max(1.0, abs(float(want)))
        except (TypeError, ValueError):
            return False
    return got == want


def compare(rows, expected):
    problems = []
    if len(rows) != len(expected):
        problems.append('rows: got %d, want %d' % (len(rows), len(expected)))
    for r, (got_row, want_row) in enumerate(zip(rows, expected)):
        got_row = list(got_row) + [''] * (len(want_row) - len(got_row))
        for c, want in enumerate(want_row):
            if not same(got_row[c], want):
                problems.append('row %d col %d: got %r, want %r' % (r, c, got_row[c], want))
    return problems


def read_xlrd(path):
    import xlrd
    book = xlrd.open_workbook(path, logfile=open(os.devnull, 'w'))
    sheet = book.sheet_by_index(0)
    return [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]


def decode_936(data, errors='strict'):
    """Code page 936 as Windows has it: GBK plus the euro sign at 0x80."""
    data = bytes(data)
    out, start = [], 0
    for i, b in enumerate(data):
        if b == 0x80 and not _inside_pair(data, i):
            out.append(data[start:i].decode('gbk', errors))
            out.append('\u20ac')
            start = i + 1
    out.append(data[start:].decode('gbk', errors))
    return ''.join(out), len(data)


def _inside_pair(data, i):
    """Whether byte i is the trail byte of a GBK double-byte character."""
    j = 0
    while j < i:
        j += 2 if 0x81 <= data[j] <= 0xFE else 1
    return j > i


def _search_936(name):
    if name == 'windows_936':
        return codecs.CodecInfo(name='windows_936', encode=lambda s, e='strict': (s.encode('gbk', e), len(s)),
                                decode=decode_936)
    return None


codecs.register(_search_936)


def read_xlrd_936(path):
    import xlrd
    book = xlrd.open_workbook(path, logfile=open(os.devnull, 'w'), encoding_override='windows_936')
    sheet = book.sheet_by_index(0)
    return [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]


def read_libreoffice(path):
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.join(folder, 'profile'), '--headless',
                        '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76', '--outdir', folder, path],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        out = os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + '.csv')
        with open(out, encoding='utf-8', newline='') as f:
            return list(csv.reader(f))


def read_ssconvert(path):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, 'out.csv')
        subprocess.run(['ssconvert', '--export-type=Gnumeric_stf:stf_csv', path, out], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out, encoding='utf-8', newline='') as f:
            return list(csv.reader(f))


def read_csv(path):
    with open(path, 'rb') as f:
        text = f.read().decode('windows_936')
    return list(csv.reader(io.StringIO(text, newline=''), delimiter=';', doublequote=True, strict=True))


def read_text(path, encoding='windows_936'):
    with open(path, 'rb') as f:
        text = f.read().decode(encoding)
    return list(csv.reader(io.StringIO(text, newline=''), delimiter='\t', doublequote=True, strict=True))


def read_utf8_text(path):
    return read_text(path, 'utf-8')


def _join_surrogates(markup):
    """unrtf writes a character beyond U+FFFF as two numeric references, one per UTF-16 half."""
    def join(m):
        high, low = int(m.group(1)), int(m.group(2))
        return '&#%d;' % (0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00))
    return re.sub(r'&#(5[56]\d{3});&#(5[67]\d{3});', join, markup)


def read_rtf_table(path):
    out = subprocess.run(['unrtf', '--html', '--nopict', path], check=True, capture_output=True).stdout
    body = _join_surrogates(out.decode('utf-8', 'replace'))
    body = body[body.find('<body'):]
    rows = []
    for row in re.findall(r'<tr>(.*?)</tr>', body, re.S):
        cells = []
        for cell in re.findall(r'<td[^>]*>(.*?)</td>', row, re.S):
            # unrtf writes a line break as <br> and a line end, a tab as a run of no-break spaces.
            cell = re.sub(r'<br\s*/?>\n?', '\r\n', cell)
            text = html.unescape(re.sub(r'<[^>]*>', '', cell)).strip(' \n')
            cells.append(re.sub('\xa0+\n?', '\t', text))
        rows.append(cells)
    return rows


def check_rtf(path, expected):
    # unrtf's HTML keeps every character (its plain text drops the non-ASCII ones); blanks, tabs
    # and line breaks are compared loosely.
    out = subprocess.run(['unrtf', '--html', '--nopict', path], check=True, capture_output=True).stdout
    body = out.decode('utf-8', 'replace')
    body = body[body.find('<body'):]
    text = html.unescape(re.sub(r'<[^>]*>', ' ', body))
    squeezed = re.sub(r'\s+', '', text)
    problems = []
    for row in expected:
        for cell in row:
            if cell not in (None, '') and re.sub(r'\s+', '', str(cell)) not in squeezed:
                problems.append('cell %r not in the text' % (cell,))
    return problems


def read_ssconvert_numbers(path):
    """The numbers of each column as ssconvert reads them (it shows no text cell of a sheet without
    cell formats), in row order."""
    columns = {}
    for row in read_ssconvert(path):
        for c, cell in enumerate(row):
            try:
                columns.setdefault(c, []).append(float(cell))
            except ValueError:
                pass
    return columns


def compare_ascii(rows, expected):
    """Every expected cell is there; the ASCII ones are exact, the others merely not empty."""
    problems = []
    if len(rows) != len(expected):
        problems.append('rows: got %d, want %d' % (len(rows), len(expected)))
    for r, (got_row, want_row) in enumerate(zip(rows, expected)):
        got_row = list(got_row) + [''] * (len(want_row) - len(got_row))
        for c, want in enumerate(want_row):
            got = got_row[c]
            if isinstance(want, str) and not want.isascii():
                if got == '':
                    problems.append('row %d col %d: empty, want %r' % (r, c, want))
            elif not same(got, want):
                problems.append('row %d col %d: got %r, want %r' % (r, c, got, want))
    return problems


def compare_numbers(columns, expected):
    problems = []
    width = max((len(r) for r in expected), default=0)
    for c in range(width):
        want = [float(r[c]) for r in expected if c < len(r) and isinstance(r[c], (int, float))
                and not isinstance(r[c], bool)]
        got = columns.get(c, [])
        if len(got) != len(want) or any(abs(g - w) > 1e-9 * max(1.0, abs(w)) for g, w in zip(got, want)):
            problems.append('column %d: got %r, want %r' % (c, got[:10], want[:10]))
    return problems


def main():
    kind, path, expected_path = sys.argv[1:4]
    with open(expected_path, encoding='utf-8') as f:
        expected = json.load(f)
    if kind == 'rtf':
        problems = check_rtf(path, expected)
    elif kind == 'ssconvert-numbers':
        problems = compare_numbers(read_ssconvert_numbers(path), expected)
    elif kind == 'ssconvert-ascii':
        problems = compare_ascii(read_ssconvert(path), expected)
    else:
        reader = {'xlrd': read_xlrd, 'xlrd-936': read_xlrd_936, 'ssconvert': read_ssconvert, 'csv': read_csv,
                  'text': read_text, 'utf8-text': read_utf8_text, 'rtf-table': read_rtf_table,
                  'libreoffice': read_libreoffice}[kind]
        problems = compare(reader(path), expected)
    for p in problems[:20]:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
