# Mends the LV2 description that JUCE's helper writes after linking (run with cmake -P):
#   -DTTL=<bundle>/dsp.ttl -DEMAIL=<address or empty> -DLICENSE=<licence URI> -DLV2_CLASS=<lv2 class>
# JUCE writes the maintainer's address as a bare IRI (an empty one resolves to the bundle's own
# path), leaves out the licence, files every effect under the generic lv2:Plugin class, gives a
# choice parameter's scale points as normalised values instead of the item indices hosts send,
# and does not say that the optional audio inputs (the key) are a side chain.

file(READ "${TTL}" ttl)

if(EMAIL STREQUAL "")
    string(REGEX REPLACE "\t\tfoaf:mbox <[^>]*> ;\n" "" ttl "${ttl}")
else()
    string(REGEX REPLACE "foaf:mbox <(mailto:)?[^>]*>" "foaf:mbox <mailto:${EMAIL}>" ttl "${ttl}")
endif()

if(NOT ttl MATCHES "doap:license")
    string(REPLACE "\ta lv2:Plugin ;\n\tdoap:name" "\ta lv2:Plugin , ${LV2_CLASS} ;\n\tdoap:license <${LICENSE}> ;\n\tdoap:name" ttl "${ttl}")
endif()

# The "os" choice: the host sends the item index (0 to 3), so that is what each scale point holds.
if(ttl MATCHES "plug:os\n[^.]*rdf:value 0.333333")
    string(REGEX MATCH "plug:os\n.*\\] \\.\n" os_block "${ttl}")
    string(REGEX MATCH "^plug:os\n([^.]|\\.[0-9])*\\] \\.\n" os_block "${os_block}")
    set(fixed "${os_block}")
    string(REPLACE "rdf:value 0.333333 ;" "rdf:value 1 ;" fixed "${fixed}")
    string(REPLACE "rdf:value 0.666667 ;" "rdf:value 2 ;" fixed "${fixed}")
    string(REPLACE "rdfs:label \"8x\" ;\n\t\trdf:value 1 ;" "rdfs:label \"8x\" ;\n\t\trdf:value 3 ;" fixed "${fixed}")
    string(REPLACE "${os_block}" "${fixed}" ttl "${ttl}")
endif()

# Only the side-chain key's audio ports carry connectionOptional alone; hosts that know
# isSideChain (Ardour) keep the track's own signal off them.
string(REPLACE "\t\tlv2:portProperty lv2:connectionOptional ;\n" "\t\tlv2:portProperty lv2:connectionOptional , lv2:isSideChain ;\n" ttl "${ttl}")

if(NOT ttl MATCHES "doap:license" OR NOT ttl MATCHES "${LV2_CLASS}")
    message(FATAL_ERROR "FixLv2Metadata: ${TTL} does not have the layout this script expects")
endif()

file(WRITE "${TTL}" "${ttl}")
