#!/usr/bin/env node
// Dumps the user tables of a Jet file (name, columns, rows) as JSON, read by mdb-reader.
// Usage: node dump.js FILE [--system] [--skip-unreadable]
// --skip-unreadable leaves out a table mdb-reader cannot read (it is listed under "unreadable")
// instead of failing the whole dump.
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

function plain(value) {
    if (value instanceof Date) {
        return value.toISOString();
    }
    if (Buffer.isBuffer(value)) {
        return value.toString("hex");
    }
    return value === undefined ? null : value;
}

const args = process.argv.slice(2);
const file = args.find((a) => !a.startsWith("--"));
if (!file) {
    process.stderr.write("usage: node dump.js FILE [--system]\n");
    process.exit(2);
}
try {
    const reader = new MDBReader(readFileSync(file));
    const names = reader.getTableNames({ normalTables: true, systemTables: args.includes("--system") });
    const skip = args.includes("--skip-unreadable");
    const unreadable = [];
    const tables = names.flatMap((name) => {
        try {
            const table = reader.getTable(name);
            const columns = table.getColumns().map((c) => ({ name: c.name, type: c.type, size: c.size }));
            const rows = table.getData().map((row) => columns.map((c) => plain(row[c.name])));
            return [{ name, rowCount: table.rowCount, columns, rows }];
        } catch (e) {
            if (!skip) throw e;
            unreadable.push(name);
            return [];
        }
    });
    const created = reader.getCreationDate();
    const out = {
        creationDate: created ? created.toISOString() : null,
        password: reader.getPassword(),
        tables,
    };
    if (skip) out.unreadable = unreadable;
    process.stdout.write(JSON.stringify(out, null, 1) + "\n");
} catch (e) {
    process.stderr.write(`dump.js: ${file}: ${e && e.message ? e.message : e}\n`);
    process.exit(1);
}
