"""What every service of the test municipality reads of a request's XML (minidom), found
by local name whatever the namespace prefix."""


def filhos(no, nome=None):
    """The child elements of no, or those of one local name."""
    return [c for c in no.childNodes if c.nodeType == c.ELEMENT_NODE and (nome is None or c.localName == nome)]


def primeiro(no, *caminho):
    """The first element down the path of local names; None where one is missing."""
    for nome in caminho:
        achados = filhos(no, nome) if no is not None else []
        no = achados[0] if achados else None
    return no


def texto(no):
    """The element's text (and CDATA), blanks trimmed; "" for no element."""
    if no is None:
        return ""
    return "".join(c.data for c in no.childNodes if c.nodeType in (c.TEXT_NODE, c.CDATA_SECTION_NODE)).strip()
