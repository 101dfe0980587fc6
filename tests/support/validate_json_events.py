#!/usr/bin/python3
"""Validates JSON event lines against the event schema.

Usage: validate_json_events.py SCHEMA LINES_FILE

Prints "line N: ok" or "line N: invalid: REASON" for every line of LINES_FILE and exits with 1
when any line is not valid JSON or does not match the schema (2 when the schema itself is bad).
"""
import json
import sys

import jsonschema


def main() -> int:
    schema_path, lines_path = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    try:
        jsonschema.Draft202012Validator.check_schema(schema)
    except jsonschema.SchemaError as error:
        print(f"schema: invalid: {error.message}")
        return 2
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    with open(lines_path, encoding="utf-8", newline="") as f:
        for number, line in enumerate(f.read().split("\n")[:-1], start=1):
            try:
                event = json.loads(line)
            except json.JSONDecodeError as error:
                print(f"line {number}: invalid: not JSON: {error}")
                failed = True
                continue
            errors = list(validator.iter_errors(event))
            if errors:
                print(f"line {number}: invalid: {errors[0].message}")
                failed = True
            else:
                print(f"line {number}: ok")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
