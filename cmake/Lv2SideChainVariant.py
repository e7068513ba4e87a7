#!/usr/bin/python3
"""Describes the LV2 bundle's binary as two plug-ins (run after JUCE's helper and the factory
presets have written the bundle's Turtle):

  PLUGIN_URI              "Tarvo2": the main input and output only, its ports numbered as they
                          were before the plug-in had a key (dsp.ttl, rewritten in place);
  PLUGIN_URI-sidechain    "Tarvo2 Side-chain": the same with the key's two ports, which are
                          always its detector (sidechain.ttl, JUCE's description renamed).

The binary's entry points (plugin/lv2/KeyPortGuard.cpp) give the same two descriptors and map the
first one's ports onto the wrapper's. Usage: Lv2SideChainVariant.py BUNDLE PLUGIN_URI
"""
import re
import sys
from pathlib import Path

SUFFIX = "-sidechain"
PORTS_START = "\tlv2:port [\n"
PORT_SEPARATOR = "\n\t] , [\n"
PORTS_END = "\n\t] ;\n"


def fail(message):
    sys.exit(f"Lv2SideChainVariant: {message}")


def split_ports(ttl):
    """The text before the port list, the port blocks, and the text after it."""
    if ttl.count(PORTS_START) != 1:
        fail("dsp.ttl does not have the one port list this script expects")
    head, rest = ttl.split(PORTS_START)
    ports, tail = rest.split(PORTS_END, 1)
    return head, ports.split(PORT_SEPARATOR), tail


def index_of(block):
    found = re.search(r"lv2:index (\d+) ;", block)
    if not found:
        fail("a port without an index")
    return int(found.group(1))


def without_key(ttl):
    """The description with the key's ports taken out and the later ports renumbered."""
    head, blocks, tail = split_ports(ttl)
    key = [index_of(b) for b in blocks if "lv2:isSideChain" in b]
    if len(key) != 2:
        fail(f"expected two side-chain ports, found {len(key)}")
    kept = []
    for block in blocks:
        if "lv2:isSideChain" in block:
            continue
        index = index_of(block)
        shift = sum(1 for k in key if k < index)
        kept.append(re.sub(r"lv2:index \d+ ;", f"lv2:index {index - shift} ;", block))
    head = re.sub(r"plug:input_group_2\n[^.]*\.\n\n", "", head)
    return head + PORTS_START + PORT_SEPARATOR.join(kept) + PORTS_END + tail


def side_chain_variant(ttl, uri):
    """JUCE's description as the keyed plug-in: another URI and name, the key's ports named."""
    subject = f"<{uri}>\n"
    if ttl.count(subject) != 1:
        fail("dsp.ttl does not describe the plug-in once")
    ttl = ttl.replace(subject, f"<{uri}{SUFFIX}>\n")
    ttl = ttl.replace('doap:name "Tarvo2" ;', 'doap:name "Tarvo2 Side-chain" ;')
    head, blocks, tail = split_ports(ttl)
    key = [b for b in blocks if "lv2:isSideChain" in b]
    for block, side in zip(key, ("L", "R")):
        named = re.sub(r'lv2:name "[^"]*" ;', f'lv2:name "Side-chain {side}" ;', block)
        blocks[blocks.index(block)] = named
    return head + PORTS_START + PORT_SEPARATOR.join(blocks) + PORTS_END + tail


def with_variant_in_manifest(manifest, uri):
    """The manifest lists the second plug-in, and the presets apply to both."""
    variant = f"<{uri}{SUFFIX}>"
    if variant in manifest:
        return manifest
    manifest = manifest.replace(f"lv2:appliesTo <{uri}> ;", f"lv2:appliesTo <{uri}> , {variant} ;")
    entry = f"{variant}\n\ta lv2:Plugin ;\n\tlv2:binary <libTarvo2.so> ;\n\trdfs:seeAlso <sidechain.ttl> .\n"
    return manifest.rstrip("\n") + "\n\n" + entry


def main():
    if len(sys.argv) != 3:
        fail("usage: Lv2SideChainVariant.py BUNDLE PLUGIN_URI")
    bundle, uri = Path(sys.argv[1]), sys.argv[2]
    dsp = bundle / "dsp.ttl"
    ttl = dsp.read_text()
    if "lv2:isSideChain" not in ttl:
        fail("dsp.ttl has no side-chain ports (already split?)")
    (bundle / "sidechain.ttl").write_text(side_chain_variant(ttl, uri))
    dsp.write_text(without_key(ttl))
    presets = bundle / "presets.ttl"
    if presets.exists():
        presets.write_text(presets.read_text().replace(f"lv2:appliesTo <{uri}> ;", f"lv2:appliesTo <{uri}> , <{uri}{SUFFIX}> ;"))
    manifest = bundle / "manifest.ttl"
    manifest.write_text(with_variant_in_manifest(manifest.read_text(), uri))


if __name__ == "__main__":
    main()
