#!/usr/bin/python3
"""uvac_BuildCube over Firebird's example employee database (built by isql-fb): SALARY over
JOB_COUNTRY and HIRE_DATE wrapped to years, with a parameter and many calculation types:
- the .xml file passes `xmllint --schema` with the repository's cube.xsd; every cell equals
  Python's statistics over the same rows (read by isql-fb); totals included;
- the compact file, after its signature, decompressed by Python's zlib gives the same document;
- the result is -1; a missing FieldName, an unknown field and an unknown forecast method are
  reported as errors of the statement and the block goes on; no connection does nothing."""
import gzip
import math
import os
import statistics
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from acceptance_checks import Checks  # noqa: E402

EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"
XSD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cube", "cube.xsd")
TYPES = ["ctAverage", "ctWAverage", "Summa", "ctCount", "ctMax", "ctMin", "ctMedian", "ctVariance", "ctDeviation",
         "ctCoeffDeviation", "ct1stQuartile", "ct3rdQuartile", "ctInterQuartile", "ctQuartileDeviation",
         "ctCoeffQuartVariance", "ctSkewness", "ctKurtosis", "ctMeanAbsDeviation", "ctMeanStError", "ctRepeatableSet"]
SQL = "SELECT JOB_COUNTRY, HIRE_DATE, SALARY FROM EMPLOYEE WHERE SALARY > ?"


def skew(v):
    n, m, s = len(v), statistics.mean(v), statistics.stdev(v)
    return n / ((n - 1) * (n - 2)) * sum(((x - m) / s) ** 3 for x in v)


def kurt(v):
    n, m, s = len(v), statistics.mean(v), statistics.stdev(v)
    return (n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum(((x - m) / s) ** 4 for x in v)
            - 3 * (n - 1) ** 2 / ((n - 2) * (n - 3)))


def quart(v):
    return statistics.quantiles(v, n=4, method="inclusive") if len(v) > 1 else [v[0]] * 3


def expected(kind, v):
    """Python's value of a calculation type over the values, None when undefined."""
    n = len(v)
    if kind == "ctCount":
        return n
    if n == 0:
        return None
    q1, _, q3 = quart(v)
    table = {
        "ctAverage": lambda: statistics.mean(v), "ctWAverage": lambda: statistics.mean(v), "Summa": lambda: sum(v),
        "ctMax": lambda: max(v), "ctMin": lambda: min(v), "ctMedian": lambda: statistics.median(v),
        "ctVariance": lambda: statistics.variance(v) if n > 1 else None,
        "ctDeviation": lambda: statistics.stdev(v) if n > 1 else None,
        "ctCoeffDeviation": lambda: statistics.stdev(v) / statistics.mean(v) if n > 1 else None,
        "ct1stQuartile": lambda: q1, "ct3rdQuartile": lambda: q3, "ctInterQuartile": lambda: q3 - q1,
        "ctQuartileDeviation": lambda: (q3 - q1) / 2,
        "ctCoeffQuartVariance": lambda: (q3 - q1) / (q3 + q1) if q3 + q1 else None,
        "ctSkewness": lambda: skew(v) if n > 2 and statistics.stdev(v) > 0 else None,
        "ctKurtosis": lambda: kurt(v) if n > 3 and statistics.stdev(v) > 0 else None,
        "ctMeanAbsDeviation": lambda: sum(abs(x - statistics.mean(v)) for x in v) / n,
        "ctMeanStError": lambda: statistics.stdev(v) / math.sqrt(n) if n > 1 else None,
        "ctRepeatableSet": lambda: min(statistics.multimode(v)),
    }
    return table[kind]()


def main():
    runner = os.path.abspath(sys.argv[1])
    c = Checks()
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    with tempfile.TemporaryDirectory(prefix="tw_cube_") as folder:
        with open(os.path.join(folder, "employee.sql"), "w", encoding="latin-1") as f:
            f.write(gzip.open(EMPLOYEE, "rt", encoding="latin-1").read())
        subprocess.run(["isql-fb", "-q", "-i", "employee.sql"], cwd=folder, env=env, capture_output=True, timeout=300)
        db = os.path.join(folder, "employee.fdb")
        out = subprocess.run(["isql-fb", "-q", db], env=env, capture_output=True, text=True, timeout=60,
                             input="SET HEADING OFF; SELECT '#' || COALESCE(JOB_COUNTRY, '') || '|' || "
                                   "EXTRACT(YEAR FROM HIRE_DATE) || '|' || SALARY FROM EMPLOYEE WHERE SALARY > 30000;")
        rows = [tuple(l.strip()[1:].split("|")) for l in out.stdout.splitlines() if l.strip().startswith("#")]
        rows = [(country, int(year), float(salary)) for country, year, salary in rows]
        c.check("the fixture gives rows", len(rows) > 20, out.stdout + out.stderr)

        measures = ", ".join("'FieldName=SALARY;Alias=\"{0} of salary\";CalcType={0}'".format(t) for t in TYPES)
        script = "\n".join([
            "CONNECT '%s' USER 'SYSDBA' PASSWORD 'masterkey';" % db,
            "EXECUTE UVABLOCK AS",
            "DECLARE D VARIANT; DECLARE M VARIANT; DECLARE P VARIANT; DECLARE R VARIANT;",
            "BEGIN",
            "  D = uvac_Array('FieldName=job_country;Alias=\"Страна работы\"',",
            "                 'FieldName=HIRE_DATE;WrapTo=wtyears;ForecastMethod=fmMovingAverage;DisplayName=Год');",
            "  M = uvac_Array(%s);" % measures,
            "  P = 30000;",
            "  R = uvac_BuildCube('%s/cube.XML', '%s', D, M, P);" % (folder, SQL),
            "  uvac_Progress('xml: ' || R);",
            "  R = uvac_BuildCube('%s/cube.twc', '%s', D, M, P);" % (folder, SQL),
            "  uvac_Progress('compact: ' || R);",
            "  R = uvac_BuildCube('%s/bad1.xml', '%s', uvac_Array('Alias=x'), M, P);" % (folder, SQL),
            "  uvac_Progress('no field: ' || R);",
            "  R = uvac_BuildCube('%s/bad2.xml', '%s', D, uvac_Array('FieldName=NOPE'), P);" % (folder, SQL),
            "  R = uvac_BuildCube('%s/bad3.xml', '%s', uvac_Array('FieldName=JOB_COUNTRY;ForecastMethod=fmGuess'), M, P);"
            % (folder, SQL),
            "  uvac_Progress('went on');",
            "END;", ""])
        with open(os.path.join(folder, "cube.sql"), "w", encoding="utf-8") as f:
            f.write(script)
        run = subprocess.run([runner, os.path.join(folder, "cube.sql")], env=env, capture_output=True, text=True,
                             timeout=300)
        err = run.stderr
        for line in ("progress: xml: -1", "progress: compact: -1", "progress: no field: -1", "progress: went on"):
            c.check(line, line in err.splitlines(), err[-3000:])
        for message in ("FieldName property is not defined.", "Field not found: NOPE", "Unknown forecast method: fmGuess"):
            c.check("reported: " + message, message in err, err[-3000:])
        c.check("nothing written for a failed cube", not [n for n in os.listdir(folder) if n.startswith("bad")])

        lone = os.path.join(folder, "lone.sql")
        with open(lone, "w", encoding="utf-8") as f:
            f.write("EXECUTE UVABLOCK AS\nDECLARE R VARIANT;\nBEGIN\n  R = uvac_BuildCube('%s/lone.xml', "
                    "'SELECT 1 FROM RDB$DATABASE', 'FieldName=X', 'FieldName=Y', NULL);\n"
                    "  uvac_Progress('no connection: ' || R);\nEND;\n" % folder)
        run = subprocess.run([runner, lone], env=env, capture_output=True, text=True, timeout=60)
        c.check("without a connection nothing happens", "progress: no connection: -1" in run.stderr.splitlines()
                and not os.path.exists(os.path.join(folder, "lone.xml")), run.stderr)

        xml_path = os.path.join(folder, "cube.XML")
        lint = subprocess.run(["xmllint", "--noout", "--schema", XSD, xml_path], capture_output=True, text=True)
        c.check("xmllint --schema cube.xsd", lint.returncode == 0, lint.stderr)
        with open(xml_path, "rb") as f:
            document = f.read()
        with open(os.path.join(folder, "cube.twc"), "rb") as f:
            compact = f.read()
        c.check("compact signature and version", compact[:8] == b"TWCUBE\x01\x00", compact[:8])
        c.check("compact form is the same document (zlib)", zlib.decompress(compact[8:]) == document)

        root = ET.fromstring(document)
        c.check("root element", root.tag == "PivotCube.", root.tag)
        dims = root.findall("Dimensions/Dimension")
        c.check("dimension names", [(d.get("field"), d.get("alias"), d.get("displayName"), d.get("wrapTo"))
                                    for d in dims] == [("JOB_COUNTRY", "Страна работы", "JOB_COUNTRY", "none"),
                                                       ("HIRE_DATE", "HIRE_DATE", "Год", "years")],
                [d.attrib for d in dims])
        c.check("forecast setting kept", dims[1].get("forecastMethod") == "fmMovingAverage")
        countries = [m.get("text") for m in dims[0].findall("Member")]
        years = [int(m.get("text")) for m in dims[1].findall("Member")]
        c.check("members sorted", countries == sorted({r[0] for r in rows}) and years == sorted({r[1] for r in rows}),
                (countries, years))
        measures_xml = root.findall("Measures/Measure")
        c.check("measure defaults", measures_xml[2].get("calcType") == "Summa"
                and measures_xml[2].get("format") == "##########0.00#", measures_xml[2].attrib)
        cells = root.findall("Cells/Cell")
        c.check("a cell for every combination", len(cells) == (len(countries) + 1) * (len(years) + 1), len(cells))
        bad = []
        for cell in cells:
            ci, yi = cell.get("at").split()
            inside = [r for r in rows if (ci == "*" or r[0] == countries[int(ci)]) and (yi == "*" or r[1] == years[int(yi)])]
            values = [r[2] for r in inside]
            got = {int(v.get("measure")): float(v.get("value")) for v in cell.findall("Value")}
            if int(cell.get("rows")) != len(inside):
                bad.append((cell.get("at"), "rows"))
            for i, kind in enumerate(TYPES):
                want = expected(kind, values)
                if kind == "ctAverage" and "*" in (ci, yi) and values:
                    groups = {}
                    for r in inside:
                        groups.setdefault((r[0], r[1]), []).append(r[2])
                    want = statistics.mean(statistics.mean(g) for g in groups.values())
                if want is None:
                    if i in got:
                        bad.append((cell.get("at"), kind, "should be absent", got[i]))
                elif i not in got or not math.isclose(got[i], want, rel_tol=1e-9, abs_tol=1e-9):
                    bad.append((cell.get("at"), kind, got.get(i), want))
        c.check("every cell equals Python's statistics", not bad, bad[:10])
        count = cells[0].find("Value[@measure='3']")
        c.check("display text by the default format", cells[0].get("at") == "* *"
                and count.get("text") == "%d.00" % len(rows), count.attrib)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
