// The family kit's client over the recording transport: bodies by form, namespace and
// action rules, credentials, answer clean-up and operations a family leaves out.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "ABRASFv2.GravarXml.hpp"
#include "ABRASFv2.LerXml.hpp"
#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXParametros.hpp"

using namespace vexa;

namespace {

// SOAP 1.1 envelope namespace, shared by the canned answers and the expected requests. An element
// cut out of an answer takes along the prefixes declared above it, which is why expected results
// below start with tags such as <Resp xmlns:soapenv="...">.
const std::string kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// Fixture for driving the family client directly, without a provider. Pro and Hom hold different
// texts for every value the tests resolve, so an expected string also shows which environment was
// read. Clients receive pointers to comp, Pro, Hom and Params, so an Ambiente has to outlive the
// clients built on it.
struct Ambiente {
  TVexaNFSeX comp;
  // Set in the constructor body from the reference Instalar returns, after comp exists; this
  // struct never deletes it.
  TDFeHttpTeste* http;
  TWebserviceInfo Pro, Hom;
  TVexaNFSeXConfigParams Params;

  Ambiente() {
    comp.Configuracoes().Geral().Salvar = false;
    comp.Configuracoes().WebServices().Salvar = false;
    http = &TDFeHttpTeste::Instalar(comp.SSL());
    Pro.NameSpace = "urn:ns-pro";
    Hom.NameSpace = "urn:ns-hom";
    Pro.SoapAction = "urn:acao-pro/";
    Hom.SoapAction = "urn:acao-hom/";
    // One key and its value, split at the colon: looking up Alias gives param-valor. Consulta
    // below shows the form for several pairs, joined with a vertical bar.
    Params.SetAsString("Alias:param-valor");
  }
  // Chooses the catalogue entry by environment and passes addresses of members, not copies. Params
  // is the same for both environments, so a text taken from it resolves alike in production and
  // homologation.
  TContextoFamilia Contexto(bool Producao) const { return {Producao, Producao ? &Pro : &Hom, &Params}; }
  // One call of the lot operation, answered with a SOAP body holding Resposta.
  std::string Chamar(const TFamiliaABRASF& f, bool Producao, const std::string& cab, const std::string& msg,
                     const std::string& Resposta = "<W/>") {
    // The answer is queued before the client runs. Resposta goes in untouched, which lets a case
    // supply broken markup or bytes that are not UTF-8.
    http->Responder(200, "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\"><soapenv:Body>" + Resposta +
                             "</soapenv:Body></soapenv:Envelope>");
    // The client is bound to tmRecepcionar, the one operation FamiliaSimples has a row for. The
    // address only has to be present, as the answer comes from the recording transport.
    TVexaNFSeXWebserviceFamiliaABRASF c(&comp, tmRecepcionar, "https://127.0.0.1:1/ws", f, Contexto(Producao));
    return c.Recepcionar(cab, msg);
  }
};

// Builds the whole request text a test expects, compared character by character. decl must bring
// its own leading space, since it is glued to the envelope's attributes. An empty header still
// gives <soapenv:Header/>, because the client writes the element even when it has nothing to put
// in it.
std::string Envelope(const std::string& decl, const std::string& header, const std::string& corpo) {
  return "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\"" + decl + ">" +
         (header.empty() ? "<soapenv:Header/>" : "<soapenv:Header>" + header + "</soapenv:Header>") +
         "<soapenv:Body>" + corpo + "</soapenv:Body></soapenv:Envelope>";
}

// Smallest family the client accepts here: one operation row and one prefix. The row's elements
// nest from the outside in, so the message lands in <p:Op><p:OpRequest>, and its answer names are
// a path, Resp inside OpResponse. Corpo keeps its defaults, the escaped form with nfseCabecMsg and
// nfseDadosMsg, which some tests below rely on.
TFamiliaABRASF FamiliaSimples() {
  TFamiliaABRASF f;
  f.Operacoes = {{tmRecepcionar, {"p:Op", "p:OpRequest"}, "Acao", {"OpResponse", "Resp"}}};
  f.Namespaces = {{"p", TTextoFamilia::Fixo("urn:p")}};
  return f;
}

// The same family with these answer clean-up steps.
TFamiliaABRASF FamiliaSimples(std::vector<TPassoLimpeza> Limpeza) {
  // Only the clean-up list changes; operation, prefix and body form stay those of the plain
  // family, so a difference in the result comes from the steps.
  TFamiliaABRASF f = FamiliaSimples();
  f.Limpeza = std::move(Limpeza);
  return f;
}

}  // namespace

// Sends the same header and message in each body form and compares the complete request, then
// checks that the answer is found by the row's path.
TEST(FamiliaABRASF, BodyForms) {
  struct Caso {
    const char* nome;
    TFormaTexto forma;
    // With both tags empty the message stands directly in the innermost operation element and the
    // header text is not sent at all, as the last case shows.
    std::string tagCab, tagDados;
    std::string esperado;
  };
  const std::string cab = "<cabecalho versao=\"2.01\"><versaoDados>2.01</versaoDados></cabecalho>";
  // Holds the two sequences that need care. The entity in A &amp; B must become &amp;amp; when
  // escaped and stay as it is in CDATA. The ]]> would end a CDATA section early, so it is split
  // over two sections as ]]]]><![CDATA[>; in the escaped form its > simply becomes &gt;.
  const std::string msg = "<Lote><Nome>A &amp; B</Nome><Obs>x]]>y</Obs></Lote>";
  const std::vector<Caso> casos = {
      {"escaped", ftEscapado, "nfseCabecMsg", "nfseDadosMsg",
       "<p:Op><p:OpRequest><nfseCabecMsg>&lt;cabecalho versao=\"2.01\"&gt;&lt;versaoDados&gt;2.01&lt;/versaoDados&gt;"
       "&lt;/cabecalho&gt;</nfseCabecMsg><nfseDadosMsg>&lt;Lote&gt;&lt;Nome&gt;A &amp;amp; B&lt;/Nome&gt;"
       "&lt;Obs&gt;x]]&gt;y&lt;/Obs&gt;&lt;/Lote&gt;</nfseDadosMsg></p:OpRequest></p:Op>"},
      {"cdata", ftCDATA, "q:nfseCabecMsg", "q:nfseDadosMsg",
       "<p:Op><p:OpRequest><q:nfseCabecMsg><![CDATA[" + cab + "]]></q:nfseCabecMsg><q:nfseDadosMsg><![CDATA["
       "<Lote><Nome>A &amp; B</Nome><Obs>x]]]]><![CDATA[>y</Obs></Lote>]]></q:nfseDadosMsg></p:OpRequest></p:Op>"},
      {"message only", ftXml, "", "", "<p:Op><p:OpRequest>" + msg + "</p:OpRequest></p:Op>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // A new component and transport for each case, so that Ultima can only return this case's
    // request.
    Ambiente a;
    TFamiliaABRASF f = FamiliaSimples();
    f.Corpo.Forma = k.forma;
    f.Corpo.TagCabecalho = k.tagCab;
    f.Corpo.TagDados = k.tagDados;
    // The answer has an extra <W> around OpResponse, so the path has to be found below the first
    // child of the SOAP body. Resp comes back as an element with its tags, not just its text.
    EXPECT_EQ(a.Chamar(f, true, cab, msg, "<W><OpResponse><Resp>ok</Resp></OpResponse></W>"),
              "<Resp xmlns:soapenv=\"" + kSoap11 + "\">ok</Resp>");
    EXPECT_EQ(a.http->Ultima().Body, Envelope(" xmlns:p=\"urn:p\"", "", k.esperado));
    // Without AcaoBase the header is the row's action alone.
    EXPECT_EQ(a.http->Ultima().Header("SOAPAction"), "Acao");
  }
}

// Resolves each kind of text in both environments, once as a namespace declaration and once,
// through AcaoBase, as the start of the SOAP action.
TEST(FamiliaABRASF, NamespaceAndActionRules) {
  struct Caso {
    const char* nome;
    TTextoFamilia texto;
    std::string pro, hom;
  };
  // A fixed text and a Params key ignore the environment, while the other two follow it: the
  // catalogue namespace gives urn:ns-pro in production and urn:ns-hom in homologation.
  const std::vector<Caso> casos = {
      {"fixed", TTextoFamilia::Fixo("urn:f"), "urn:f", "urn:f"},
      {"by environment", TTextoFamilia::PorAmbiente("urn:P", "urn:H"), "urn:P", "urn:H"},
      {"catalogue namespace", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace), "urn:ns-pro",
       "urn:ns-hom"},
      {"Params key", TTextoFamilia::Parametro("Alias"), "param-valor", "param-valor"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    for (bool producao : {true, false}) {
      Ambiente a;
      TFamiliaABRASF f = FamiliaSimples();
      f.Namespaces = {{"p", TTextoFamilia::Fixo("urn:p")}, {"x", k.texto}};
      // The base is put straight in front of the row's action, with no separator added:
      // urn:acao-pro/ and Acao give urn:acao-pro/Acao. The slash has to come from the catalogue.
      f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction);
      a.Chamar(f, producao, "<c/>", "<m/>");
      const std::string uri = producao ? k.pro : k.hom;
      // Cuts the body just before the > that closes the envelope's start tag, so the expected text
      // has no closing bracket. Declarations must appear in the order the family lists them, p and
      // then x.
      EXPECT_EQ(a.http->Ultima().Body.substr(0, a.http->Ultima().Body.find("><soapenv:Header")),
                "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\" xmlns:p=\"urn:p\" xmlns:x=\"" + uri + "\"");
      EXPECT_EQ(a.http->Ultima().Header("SOAPAction"), producao ? "urn:acao-pro/Acao" : "urn:acao-hom/Acao");
    }
  }

  // Declared on the operation element instead of the envelope.
  Ambiente a;
  TFamiliaABRASF f = FamiliaSimples();
  // The declaration moves to the outermost operation element only. p:OpRequest inherits it, and
  // the envelope keeps nothing but its own prefix.
  f.NamespacesNoElemento = true;
  f.Corpo.Forma = ftXml;
  f.Corpo.TagCabecalho.clear();
  f.Corpo.TagDados.clear();
  a.Chamar(f, true, "<c/>", "<m/>");
  EXPECT_EQ(a.http->Ultima().Body, Envelope("", "", "<p:Op xmlns:p=\"urn:p\"><p:OpRequest><m/></p:OpRequest></p:Op>"));
}

// Covers the two places a family can send the issuer's user and password: as elements after the
// message, or as a WS-Security token in the SOAP header.
TEST(FamiliaABRASF, CredentialsAreEscapedWhereTheFamilySendsThem) {
  Ambiente a;
  a.comp.Configuracoes().Geral().Emitente().WSUser = "joao";
  // Contains < and &, so a password written without escaping would change the expected text, and
  // would also break the request as XML.
  a.comp.Configuracoes().Geral().Emitente().WSSenha = "a<b&c";
  TFamiliaABRASF f = FamiliaSimples();
  // The fields are the form, the header tag, the data tag and the kind of credentials. With this
  // kind, username and password follow the message inside the innermost operation element.
  f.Corpo = {ftXml, "", "", crUsuarioSenhaNoCorpo};
  a.Chamar(f, true, "<c/>", "<m/>");
  EXPECT_EQ(a.http->Ultima().Body,
            Envelope(" xmlns:p=\"urn:p\"", "",
                     "<p:Op><p:OpRequest><m/><username>joao</username><password>a&lt;b&amp;c</password>"
                     "</p:OpRequest></p:Op>"));

  // The same fixture and family are used again, and Ultima now returns this second request. The
  // credentials leave the body completely when they travel in the header.
  f.Corpo = {ftEscapado, "nfseCabecMsg", "nfseDadosMsg", crWSSecurity};
  a.Chamar(f, true, "<c/>", "<m/>");
  // Attribute order and the fixed token Id are part of the check, because the request is compared
  // as text and not as a parsed document.
  const std::string seguranca =
      "<wsse:Security soapenv:mustUnderstand=\"1\" xmlns:wsse=\"" + std::string(CNameSpaceWSSecurityExt) +
      "\" xmlns:wsu=\"" + CNameSpaceWSSecurityUtil +
      "\"><wsse:UsernameToken wsu:Id=\"UsernameToken-18\"><wsse:Username>joao</wsse:Username>"
      "<wsse:Password Type=\"" + CTipoSenhaWSSecurityTexto +
      "\">a&lt;b&amp;c</wsse:Password></wsse:UsernameToken></wsse:Security>";
  EXPECT_EQ(a.http->Ultima().Body,
            Envelope(" xmlns:p=\"urn:p\"", seguranca,
                     "<p:Op><p:OpRequest><nfseCabecMsg>&lt;c/&gt;</nfseCabecMsg><nfseDadosMsg>&lt;m/&gt;"
                     "</nfseDadosMsg></p:OpRequest></p:Op>"));
}

// A well-formed answer is taken as it came, whatever steps the family lists: its
// carried document decoded one level by the parser, nothing else rewritten. An answer
// that is not XML goes through the text steps, in the family's order, to be mended.
TEST(FamiliaABRASF, CleanUpKeepsWellFormedAnswersAndMendsTheOthersInOrder) {
  // Each step has a kind and, where the kind needs them, arguments: lpTrocar takes the text to
  // find and its replacement. A case passes its steps in the order they are to run.
  struct Caso {
    const char* nome;
    std::vector<TPassoLimpeza> passos;
    std::string resposta;
    std::string esperado;
  };
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string ns = " xmlns:soapenv=\"" + kSoap11 + "\"";
  // Several cases list steps that would alter the text if they ran. The well-formed answer with an
  // lpTrocar for line breaks keeps a\nb, while the same step turns the line break into \s\n in the
  // last case, whose bare & and &ccedil; keep it from parsing as XML. Escaped content loses
  // exactly one level: &amp;lt; becomes &lt; and &amp;#13; becomes &#13;.
  const std::vector<Caso> casos = {
      {"CDATA answer",
       {{lpCorpoSoap}, {lpRemoverDeclaracaoXML}, {lpRemoverCDATA}, {lpRemoverCaracteresDesnecessarios}},
       "<OpResponse><Resp><![CDATA[" + decl + "<A xmlns=\"urn:a\">\n<B>1 &lt; 2\t&amp; 3</B></A>]]></Resp></OpResponse>",
       "<A xmlns=\"urn:a\">\n<B>1 &lt; 2\t&amp; 3</B></A>"},
      {"escaped answer",
       {{lpCorpoSoap}, {lpRemoverCaracteresDesnecessarios}, {lpParseText}},
       "<OpResponse><Resp>&lt;A&gt;&lt;B&gt;1 &amp;lt; 2 &amp;amp; 3&amp;#13;&lt;/B&gt;&lt;/A&gt;</Resp></OpResponse>",
       "<A><B>1 &lt; 2 &amp; 3&#13;</B></A>"},
      // A UTF-8 answer stays as it is (a character Windows-1252 lacks too); the bytes
      // of a Windows-1252 answer become their characters.
      {"UTF-8 answer",
       {{lpCorpoSoap}, {lpParseTextAnsi}},
       "<OpResponse><Resp>&lt;A&gt;Número ő Ã©&lt;/A&gt;</Resp></OpResponse>",
       "<A>Número ő Ã©</A>"},
      {"Windows-1252 answer",
       {{lpCorpoSoap}, {lpParseTextAnsi}},
       "<OpResponse><Resp>&lt;A&gt;N\xfamero inv\xe1lido&lt;/A&gt;</Resp></OpResponse>",
       "<A>Número inválido</A>"},
      {"Windows-1252 document",
       {{lpConverteANSItoUTF8}, {lpRemoverDeclaracaoXML}, {lpCorpoSoap}},
       "<OpResponse><Resp><A>Raz\xe3o &amp; Cia</A></Resp></OpResponse>",
       "<Resp" + ns + "><A>Razão &amp; Cia</A></Resp>"},
      {"well-formed answer with text steps",
       {{lpCorpoSoap}, {lpTrocar, "\n", "\\s\\n"}, {lpRemoverPrefixosDesnecessarios}},
       "<ns2:OpResponse xmlns:ns2=\"urn:r\"><ns2:Resp><D>a\nb</D></ns2:Resp></ns2:OpResponse>",
       "<ns2:Resp xmlns:ns2=\"urn:r\"" + ns + "><D>a\nb</D></ns2:Resp>"},
      // A well-formed answer whose escaped document is broken once decoded (a quoted tag
      // left unescaped inside it): the decoded document goes through the text steps.
      {"escaped answer element broken once decoded",
       {{lpCorpoSoap}, {lpTrocar, "<x>)", "[x])"}},
       "<OpResponse>&lt;?xml version=\"1.0\"?&gt;&lt;Resp&gt;&lt;M&gt;Falha (tag &lt;x&gt;) &amp;amp; "
       "1 &amp;lt; 2&lt;/M&gt;&lt;/Resp&gt;</OpResponse>",
       "<Resp><M>Falha (tag [x]) &amp; 1 &lt; 2</M></Resp>"},
      // ... but only when that gives the operation's answer element.
      {"broken text that is no answer element stays as received",
       {{lpCorpoSoap}, {lpTrocar, "<x>)", "[x])"}},
       "<OpResponse><Resp>&lt;Outro&gt;tag &lt;x&gt;)&lt;/Outro&gt;</Resp></OpResponse>",
       "<Resp" + ns + ">&lt;Outro&gt;tag &lt;x&gt;)&lt;/Outro&gt;</Resp>"},
      {"answer that is not XML",
       {{lpCorpoSoap}, {lpTrocar, "\n", "\\s\\n"}, {lpParseText}, {lpRemoverPrefixosDesnecessarios}},
       "<ns2:OpResponse><ns2:Resp><D>a\nb &amp; c & d Servi&ccedil;o &lt;x&gt;</D></ns2:Resp></ns2:OpResponse>",
       "<Resp><D>a\\s\\nb &amp; c &amp; d Servi\xC3\xA7o &lt;x&gt;</D></Resp>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Ambiente a;
    const TFamiliaABRASF f = FamiliaSimples(k.passos);
    // The <W> wrapper is added here, so the cases hold only what lies inside it. Expected texts
    // without xmlns:soapenv come from a document carried as text or from the text steps; an
    // element taken from the parsed envelope shows that declaration.
    EXPECT_EQ(a.Chamar(f, true, "<c/>", "<m/>", "<W>" + k.resposta + "</W>"), k.esperado);
  }
}

// The conversion to UTF-8 and the removal of the XML declaration ahead of the SOAP body
// step: the body element comes out as those steps make it, whatever the answer's
// encoding, its declaration and whether it has a body at all.
TEST(FamiliaABRASF, ConversionAndDeclarationStepsBeforeTheBody) {
  // Conversion first, then the declaration, then the body. Listing lpCorpoSoap last matters for
  // answers without a body: the text passes through it unchanged, so what the earlier steps did
  // remains visible in the result.
  const std::vector<TPassoLimpeza> convRemCorpo = {{lpConverteANSItoUTF8}, {lpRemoverDeclaracaoXML}, {lpCorpoSoap}};
  // Without the removal step a declaration survives when there is no SOAP body to extract, as the
  // "no SOAP body" case expects.
  const std::vector<TPassoLimpeza> convCorpo = {{lpConverteANSItoUTF8}, {lpCorpoSoap}};
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
  // Wraps the content in an <r> element directly under the SOAP body, with the given declaration
  // or none in front. Content is raw bytes, so a case can contradict the encoding it declares.
  auto Soap = [](const std::string& decl, const std::string& corpo) {
    return decl + "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\"><soapenv:Body><r>" + corpo +
           "</r></soapenv:Body></soapenv:Envelope>";
  };
  // Start tag of the extracted body element, carrying the prefix inherited from the envelope.
  const std::string r = "<r xmlns:soapenv=\"" + kSoap11 + "\">";
  struct Caso {
    const char* nome;
    std::vector<TPassoLimpeza> passos;
    std::string resposta, esperado;
  };
  // In these cases the bytes decide, not the declared encoding: UTF-8 bytes declared as ISO-8859-1
  // are not converted twice, and a lone \xE3 becomes \xC3\xA3. The euro sign passes because
  // Windows-1252 has it, while the arrow (\xE2\x86\x92) comes out as a question mark.
  const std::vector<Caso> casos = {
      {"UTF-8 declared UTF-8", convRemCorpo, Soap(utf8, "Raz\xC3\xA3o &amp; Cia"), r + "Raz\xC3\xA3o &amp; Cia</r>"},
      {"UTF-8 without declaration", convCorpo, Soap("", "Raz\xC3\xA3o \xE2\x82\xAC"), r + "Raz\xC3\xA3o \xE2\x82\xAC</r>"},
      {"Windows-1252 bytes", convRemCorpo, Soap(latin1, "Raz\xE3o"), r + "Raz\xC3\xA3o</r>"},
      {"UTF-8 declared Latin-1", convCorpo, Soap(latin1, "Raz\xC3\xA3o"), r + "Raz\xC3\xA3o</r>"},
      {"a character Windows-1252 lacks", convCorpo, Soap(utf8, "a \xE2\x86\x92 b"), r + "a ? b</r>"},
      {"no SOAP body", convCorpo, utf8 + "<x>Raz\xC3\xA3o</x>", utf8 + "<x>Raz\xC3\xA3o</x>"},
      {"no SOAP body, declaration removed", convRemCorpo, utf8 + "<x>Raz\xC3\xA3o</x>", "<x>Raz\xC3\xA3o</x>"},
      {"no SOAP body, Latin-1 declaration removed", convRemCorpo, latin1 + "<x>Raz\xC3\xA3o</x>",
       "<x>Raz\xC3\xA3o</x>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Ambiente a;
    const TFamiliaABRASF f = FamiliaSimples(k.passos);
    TVexaNFSeXWebserviceFamiliaABRASF c(&a.comp, tmRecepcionar, "https://127.0.0.1:1/ws", f, a.Contexto(true));
    // Calls the clean-up directly, so no request is made and no answer needs to be queued in the
    // transport.
    EXPECT_EQ(c.TratarXmlRetornado(k.resposta), k.esperado);
  }
}

// An operation is available only if the family has a row for it. The client can be created without
// one; the failure comes at the call, before the transport is used.
TEST(FamiliaABRASF, OperationsWithoutRowFailAsNotImplemented) {
  Ambiente a;
  const TFamiliaABRASF f = FamiliaSimples();
  TVexaNFSeXWebserviceFamiliaABRASF c(&a.comp, tmRecepcionarSincrono, "https://127.0.0.1:1/ws", f,
                                        a.Contexto(true));
  try {
    c.RecepcionarSincrono("<c/>", "<m/>");
    // Reached only if the call returns normally. FAIL leaves the test function, so the checks
    // after the catch are then skipped.
    FAIL() << "no exception";
  } catch (const EVexaDFeException& e) {
    // The message names the operation in readable form, so the whole text is compared and not only
    // the exception type.
    EXPECT_STREQ(e.what(), "Serviço Recepcionar Síncrono não implementado para este provedor.");
  }
  EXPECT_THROW(c.ConsultarSituacao("", ""), EVexaDFeException);
  // Checked after both failed calls, to show that neither of them sent anything.
  EXPECT_TRUE(a.http->Requisicoes().empty());
}

// Checks how the version 2 table derives element names, actions and answer paths from its
// arguments, using rows whose names do not all follow one pattern.
TEST(FamiliaABRASF, StandardOperationTable) {
  const std::vector<TOperacaoFamilia> ops = OperacoesPadraoABRASFv2("nfse:", "urn:x/");
  ASSERT_EQ(ops.size(), 10u);
  TFamiliaABRASF f;
  f.Operacoes = ops;
  // Points into f.Operacoes, which is assigned again further down. It may be used only until that
  // assignment, so later checks look their rows up anew.
  const TOperacaoFamilia* faixa = f.Operacao(tmConsultarNFSePorFaixa);
  ASSERT_NE(faixa, nullptr);
  // By default the element is the prefix, the operation name and Request. The action below uses
  // its own prefix and the bare operation name, without nfse: or Request.
  EXPECT_EQ(faixa->Elementos, std::vector<std::string>{"nfse:ConsultarNfsePorFaixaRequest"});
  EXPECT_EQ(faixa->Acao, "urn:x/ConsultarNfsePorFaixa");
  // The answer path is the carrier element and then the ABRASF answer. That second name is not the
  // operation name plus Resposta: ConsultarNfsePorFaixa is answered by ConsultarNfseFaixaResposta.
  EXPECT_EQ(faixa->Respostas, (std::vector<std::string>{"outputXML", "ConsultarNfseFaixaResposta"}));
  // Version 2 has no row for the lot situation, and a lookup without a row gives null rather than
  // an exception.
  EXPECT_EQ(f.Operacao(tmConsultarSituacao), nullptr);

  // The other element names; no action without its prefix; the ABRASF answer alone.
  struct Caso {
    TNomeElementoPadrao Nome;
    const char* Elemento;
  };
  for (const Caso& k : {Caso{neOperacao, "p:ConsultarNfseServicoTomado"},
                        Caso{neOperacaoMinuscula, "p:consultarNfseServicoTomado"}}) {
    SCOPED_TRACE(k.Elemento);
    // A missing action prefix and an empty one differ. With nullopt the row's action is empty,
    // while an empty string, as in the next table, gives the bare operation name. The last
    // argument names the carrier element; left empty, the path holds the ABRASF answer alone.
    f.Operacoes = OperacoesPadraoABRASFv2("p:", std::nullopt, k.Nome, "");
    ASSERT_EQ(f.Operacoes.size(), 10u);
    const TOperacaoFamilia* o = f.Operacao(tmConsultarNFSeServicoTomado);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Elementos, std::vector<std::string>{k.Elemento});
    EXPECT_EQ(o->Acao, "");
    EXPECT_EQ(o->Respostas, std::vector<std::string>{"ConsultarNfseServicoTomadoResposta"});
  }
  // neOperacaoMinuscula lowers the first letter of the element only: the element is
  // recepcionarLoteRps, but the action stays RecepcionarLoteRps.
  f.Operacoes = OperacoesPadraoABRASFv2("", "", neOperacaoMinuscula, "return");
  EXPECT_EQ(f.Operacao(tmRecepcionar)->Elementos, std::vector<std::string>{"recepcionarLoteRps"});
  EXPECT_EQ(f.Operacao(tmRecepcionar)->Acao, "RecepcionarLoteRps");
  EXPECT_EQ(f.Operacao(tmRecepcionar)->Respostas, (std::vector<std::string>{"return", "EnviarLoteRpsResposta"}));
}

// The version 1 table: seven operations, the lot situation among them.
TEST(FamiliaABRASF, StandardOperationTableOfVersion1) {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv1("", "");
  ASSERT_EQ(f.Operacoes.size(), 7u);
  // Operations of the version 2 table that must have no row here. A failure prints the operation's
  // number, as the loop has no trace of its own.
  for (TMetodo m : {tmRecepcionarSincrono, tmConsultarNFSePorFaixa, tmConsultarNFSeServicoPrestado,
                    tmConsultarNFSeServicoTomado, tmSubstituirNFSe})
    EXPECT_EQ(f.Operacao(m), nullptr) << m;
  const TOperacaoFamilia* sit = f.Operacao(tmConsultarSituacao);
  ASSERT_NE(sit, nullptr);
  EXPECT_EQ(sit->Elementos, std::vector<std::string>{"ConsultarSituacaoLoteRpsRequest"});
  EXPECT_EQ(sit->Acao, "ConsultarSituacaoLoteRps");
  EXPECT_EQ(sit->Respostas, (std::vector<std::string>{"outputXML", "ConsultarSituacaoLoteRpsResposta"}));
  EXPECT_EQ(f.Operacao(tmConsultarNFSe)->Respostas, (std::vector<std::string>{"outputXML", "ConsultarNfseResposta"}));
}

// The "request element + inputXML" form: the service namespace as the request element's
// default namespace (nothing on the envelope), the action its namespace + operation, and
// the answer taken out of the escaped outputXML.
TEST(FamiliaABRASF, RequestElementWithInputXMLForm) {
  Ambiente a;
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv1("", "");
  // Called once the rows are in place. Its effect is seen in the checks below: a default namespace
  // on the request element, the message escaped inside inputXML, and the action built on the same
  // namespace.
  UsarCorpoInputXML(f, TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace));
  // The answer is escaped once as a document, so P&amp;amp;1 in it is P&amp;1 after decoding,
  // still a valid entity in the returned XML. The carrier's default namespace urn:ns-hom must not
  // reach the result, which declares urn:m itself.
  a.http->Responder(200, "<soap:Envelope xmlns:soap=\"" + kSoap11 + "\"><soap:Body><RecepcionarLoteRpsResponse "
                         "xmlns=\"urn:ns-hom\"><outputXML>&lt;EnviarLoteRpsResposta xmlns=\"urn:m\"&gt;&lt;Protocolo&gt;"
                         "P&amp;amp;1&lt;/Protocolo&gt;&lt;/EnviarLoteRpsResposta&gt;</outputXML>"
                         "</RecepcionarLoteRpsResponse></soap:Body></soap:Envelope>");
  TVexaNFSeXWebserviceFamiliaABRASF c(&a.comp, tmRecepcionar, "https://127.0.0.1:1/ws", f, a.Contexto(false));
  // The header argument leaves no trace in the request below, because this form has a place for
  // the message only.
  EXPECT_EQ(c.Recepcionar("<cabecalho/>", "<EnviarLoteRpsEnvio><A>a &amp; b</A></EnviarLoteRpsEnvio>"),
            "<EnviarLoteRpsResposta xmlns=\"urn:m\"><Protocolo>P&amp;1</Protocolo></EnviarLoteRpsResposta>");
  EXPECT_EQ(a.http->Ultima().Body,
            Envelope("", "",
                     "<RecepcionarLoteRpsRequest xmlns=\"urn:ns-hom\"><inputXML>&lt;EnviarLoteRpsEnvio&gt;&lt;A&gt;"
                     "a &amp;amp; b&lt;/A&gt;&lt;/EnviarLoteRpsEnvio&gt;</inputXML></RecepcionarLoteRpsRequest>"));
  // Namespace and operation are joined as they stand, which gives urn:ns-homRecepcionarLoteRps. A
  // service that expects a slash between them needs it at the end of its catalogue namespace.
  EXPECT_EQ(a.http->Ultima().Header("SOAPAction"), "urn:ns-homRecepcionarLoteRps");
}

// ---------------------------------------------------------------------------------------
// The provider side: the configuration delta and the client it creates.

namespace {

// Sets configuration values for the provider test to find again afterwards. Signing flags,
// withdrawn services and required credentials are given as pointers to members, so a family lists
// just the switches it changes and the others keep their base value.
TFamiliaABRASF FamiliaComDelta() {
  TFamiliaABRASF f = FamiliaSimples();
  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.VersaoAtrib = "1.00";
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  c.Schema = "nfse_v204.xsd";
  c.Assinar = {&TConfigAssinar::LoteRps};
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarLoteSincrono};
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAcesso};
  c.ModoEnvio = meLoteAssincrono;
  c.UseCertificateHTTP = false;
  c.QuebradeLinha = "|";
  c.IncluirURI = false;
  return f;
}

// Provider made only of the family description and the template's reader, writer and client;
// Familia is the single function it has to supply.
class TProvedorDelta : public TVexaNFSeProviderFamilia<TNFSeW_ABRASFv2, TNFSeR_ABRASFv2,
                                                         TVexaNFSeXWebserviceFamiliaABRASF> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  // The static object is built once and returned by reference, so its address stays the same for
  // the whole run. The client keeps that reference, and a later test compares the addresses.
  const TFamiliaABRASF& Familia() const override {
    static const TFamiliaABRASF f = FamiliaComDelta();
    return f;
  }
};

}  // namespace

// Creates a provider on a catalogue municipality and checks that listed values replace the base
// configuration while unlisted ones stay.
TEST(FamiliaABRASF, ProviderAppliesTheConfigurationDelta) {
  TVexaNFSeX c;
  c.Configuracoes().WebServices().Ambiente = taHomologacao;
  c.Configuracoes().WebServices().Params = {"[9999901]", "Nome=Cidade Teste", "UF=SP", "Provedor=Tecnos",
                                            "Versao=2.04", "ProXMLNameSpace=urn:pro", "HomXMLNameSpace=urn:msg"};
  // The municipality is selected after its catalogue lines are set and before the provider is
  // created, so the provider finds HomXMLNameSpace when it resolves the family's namespace.
  c.Configuracoes().Geral().SetCodigoMunicipio(9999901);
  auto p = TVexaNFSeXProvider::Criar<TProvedorDelta>(&c);

  const TConfigGeral& g = p->ConfigGeral();
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_EQ(g.QuebradeLinha, "|");
  EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
  EXPECT_FALSE(g.ServicosDisponibilizados().EnviarLoteSincrono);
  // Only the withdrawn synchronous service is off; its asynchronous neighbour shows that the list
  // does not clear the rest. LoteRps and Rps below make the same comparison for the signing flags.
  EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteAssincrono);
  EXPECT_TRUE(p->ConfigAssinar().LoteRps);
  EXPECT_FALSE(p->ConfigAssinar().Rps);
  EXPECT_FALSE(p->ConfigAssinar().IncluirURI);  // the base's is true
  EXPECT_EQ(p->ConfigWebServices().VersaoDados, "2.04");
  EXPECT_EQ(p->ConfigWebServices().VersaoAtrib, "1.00");
  // The environment is homologation, so urn:msg is expected here and not the urn:pro of the
  // production line.
  EXPECT_EQ(p->ConfigMsgDados().LoteRps().xmlns, "urn:msg");
  EXPECT_EQ(p->ConfigSchemas().RecepcionarSincrono, "nfse_v204.xsd");
  EXPECT_TRUE(p->ConfigSchemas().Validar);
  // The header was rebuilt from the new values.
  EXPECT_EQ(p->ConfigMsgDados().DadosCabecalho,
            "<cabecalho versao=\"1.00\" xmlns=\"urn:msg\"><versaoDados>2.04</versaoDados></cabecalho>");
}

// Fills in the catalogue values one at a time, to show what CriarServiceClient requires and in
// which order: first the operation's address, then the namespace of the messages.
TEST(FamiliaABRASF, ProviderCreatesTheFamilysClientOrFailsWithoutAddress) {
  TVexaNFSeX c;
  c.Configuracoes().WebServices().Ambiente = taProducao;
  // No municipality is selected, so the provider has no catalogue values and the error text gives
  // its name as Nenhum.
  auto p = TVexaNFSeXProvider::Criar<TProvedorDelta>(&c);
  try {
    p->CriarServiceClient(tmRecepcionar);
    FAIL() << "no exception";
  } catch (const EVexaDFeException& e) {
    EXPECT_STREQ(e.what(), "Não informado a URL de Produção do provedor Nenhum no catálogo de municípios (chave "
                           "ProRecepcionar), favor entrar em contato com a Prefeitura ou Provedor.");
  }
  // Changed on the existing provider: addresses are looked up each time a client is created, not
  // fixed when the provider is.
  p->ConfigWebServices().Producao().Recepcionar = "https://127.0.0.1:1/ws";
  // The messages' namespace the family takes from the catalogue must be there too.
  try {
    p->CriarServiceClient(tmRecepcionar);
    FAIL() << "no exception";
  } catch (const EVexaDFeException& e) {
    // Only the key is searched for, since that is what tells this failure apart from the missing
    // address above.
    EXPECT_NE(std::string(e.what()).find("(chave ProXMLNameSpace)"), std::string::npos) << e.what();
  }
  p->ConfigWebServices().Producao().XMLNameSpace = "urn:mensagens";
  std::unique_ptr<TVexaNFSeXWebservice> w = p->CriarServiceClient(tmRecepcionar);
  // The factory returns the general client type. The cast confirms that the family's own client
  // class was made and gives access to Familia and Contexto.
  auto* cliente = dynamic_cast<TVexaNFSeXWebserviceFamiliaABRASF*>(w.get());
  ASSERT_NE(cliente, nullptr);
  EXPECT_EQ(&cliente->Familia(), &p->Familia());
  EXPECT_TRUE(cliente->Contexto().Producao);
  EXPECT_EQ(cliente->URL(), "https://127.0.0.1:1/ws");
}

// ---------------------------------------------------------------------------------------
// Required texts, the issuer's keys and the client kinds.

namespace {

// A provider whose description the test sets before creating it.
TFamiliaABRASF GFamiliaTeste;
// Familia returns the global itself, so assigning GFamiliaTeste changes every provider of this
// class that still exists. Tests therefore work with one Consulta at a time, or repeat the same
// description.
class TProvedorTeste : public TVexaNFSeProviderFamilia<TNFSeW_ABRASFv2, TNFSeR_ABRASFv2,
                                                         TVexaNFSeXWebserviceFamiliaABRASF> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override { return GFamiliaTeste; }
};

// A component whose catalogue names a municipality with the given Params and extra
// lines, the recording transport, and the test provider on it; runs one lot query.
struct Consulta {
  TVexaNFSeX c;
  TDFeHttpTeste* http;
  std::shared_ptr<TVexaNFSeXProvider> p;

  Consulta(const TFamiliaABRASF& f, bool Producao, const std::string& Params, std::vector<std::string> Linhas = {}) {
    c.Configuracoes().Geral().Salvar = false;
    c.Configuracoes().WebServices().Salvar = false;
    c.Configuracoes().WebServices().Ambiente = Producao ? taProducao : taHomologacao;
    // Both addresses are always present, so a missing URL can never be the error a test sees.
    // Linhas adds or withholds the other catalogue values.
    std::vector<std::string> cat = {"[9999901]", "Nome=Cidade Teste", "UF=SP", "Provedor=Tecnos", "Versao=2.04",
                                    "ProRecepcionar=https://127.0.0.1:1/pro", "HomRecepcionar=https://127.0.0.1:1/hom"};
    // An empty text leaves the Params line out altogether, which is not the same as a line that
    // lacks the wanted key.
    if (!Params.empty()) cat.push_back("Params=" + Params);
    cat.insert(cat.end(), Linhas.begin(), Linhas.end());
    c.Configuracoes().WebServices().Params = cat;
    c.Configuracoes().Geral().SetCodigoMunicipio(9999901);
    http = &TDFeHttpTeste::Instalar(c.SSL());
    // Must come before Criar, because the provider takes its configuration from the family
    // description while it is being created.
    GFamiliaTeste = f;
    p = TVexaNFSeXProvider::Criar<TProvedorTeste>(&c);
    // Keeps schema validation out of the way, so these tests need no schema files and see only the
    // errors of the checks under test.
    p->ConfigSchemas().Validar = false;
  }
  // Queues an answer, gives the query a protocol and runs it through the provider. The answer is
  // queued even when the operation is expected to stop earlier; it is then just left unused. The
  // reference returned points into c and is valid only as long as this Consulta.
  const TNFSeConsultaLoteRpsResponse& Executar() {
    http->Responder(200, "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\"><soapenv:Body><OpResponse><Resp>"
                         "<ConsultarLoteRpsResposta/></Resp></OpResponse></soapenv:Body></soapenv:Envelope>");
    c.WebService().ConsultaLoteRps().Protocolo = "P1";
    p->ConsultaLoteRps();
    return c.WebService().ConsultaLoteRps();
  }
};

TFamiliaABRASF FamiliaConsulta() {
  TFamiliaABRASF f = FamiliaSimples();
  // The path goes through Resp to the ConsultarLoteRpsResposta that Executar queues. That element
  // is empty, so a query that was sent and read ends with X202.
  f.Operacoes = {{tmConsultarLote, {"p:Op"}, "Acao", {"Resp", "ConsultarLoteRpsResposta"}}};
  return f;
}

// Codes in the order they were raised, repeats included, so a comparison also catches an extra or
// misplaced error.
std::vector<std::string> CodigosDe(const TNFSeWebserviceResponse& r) {
  std::vector<std::string> v;
  for (int i = 0; i < r.Erros().Count(); ++i) v.push_back(r.Erros().Items(i).Codigo);
  return v;
}

std::vector<std::pair<std::string, std::string>> ItensDe(const TNFSeEventoCollection& l) {
  std::vector<std::pair<std::string, std::string>> r;
  for (int i = 0; i < l.Count(); ++i) r.emplace_back(l.Items(i).Codigo, l.Items(i).Descricao);
  return r;
}

// Without AMensagem: sent, and the answer (without a list of NFS-e) read. With it:
// stopped with X999 AMensagem (naming the key, never as a failure of the connection),
// and nothing sent.
void ConferirEnvio(const Consulta& q, const TNFSeConsultaLoteRpsResponse& r, const std::string& AMensagem) {
  if (AMensagem.empty()) {
    EXPECT_EQ(q.http->Requisicoes().size(), 1u);
    // X202 is the sign of success here: it can only come from reading the queued answer, so the
    // request passed every check made before sending.
    EXPECT_EQ(CodigosDe(r), std::vector<std::string>{"X202"});
  } else {
    // The list must hold this single pair, so a second error reported after the missing text would
    // fail the check as well.
    EXPECT_EQ(ItensDe(r.Erros()),
              (std::vector<std::pair<std::string, std::string>>{{"X999", AMensagem}}));
    EXPECT_TRUE(q.http->Requisicoes().empty());
  }
}

}  // namespace

// A required text that resolves blank stops the operation with X999 naming the
// catalogue key, and nothing goes out; a prefixed declaration is always required.
TEST(FamiliaABRASF, RequiredTextsMissingStopBeforeSending) {
  // Pairs each kind of text with its default rule. Catalogue texts and prefixed declarations are
  // required unless marked otherwise; a Params text used as the action base or as a default
  // namespace is optional unless Obrigatorio is called.
  struct Caso {
    const char* nome;
    std::function<void(TFamiliaABRASF&)> mudar;
    bool producao;
    std::string mensagem;  // empty: the request goes out
  };
  // Common end of the messages. The part before it names the wanted value and the catalogue key in
  // brackets, which for any Params value is simply Params.
  const std::string fim = ", favor entrar em contato com a Prefeitura ou Provedor.";
  const std::vector<Caso> casos = {
      {"action from a Params key marked required",
       [](TFamiliaABRASF& f) { f.AcaoBase = TTextoFamilia::Parametro("BaseAcao").Obrigatorio(); }, true,
       "Não informado o BaseAcao do provedor Tecnos no catálogo de municípios (chave Params)" + fim},
      {"action from a Params key not required", [](TFamiliaABRASF& f) { f.AcaoBase = TTextoFamilia::Parametro("BaseAcao"); },
       true, ""},
      {"prefixed declaration from a Params key",
       [](TFamiliaABRASF& f) { f.Namespaces.push_back({"q", TTextoFamilia::Parametro("NsQ")}); }, true,
       "Não informado o NsQ do provedor Tecnos no catálogo de municípios (chave Params)" + fim},
      {"default declaration from a Params key not required",
       [](TFamiliaABRASF& f) { f.Namespaces.push_back({"", TTextoFamilia::Parametro("NsQ")}); }, true, ""},
      {"catalogue action in homologation",
       [](TFamiliaABRASF& f) { f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction); }, false,
       "Não informado o SoapAction do provedor Tecnos no catálogo de municípios (chave HomSoapAction)" + fim},
      {"catalogue action the family leaves optional",
       [](TFamiliaABRASF& f) {
         // Turns off the requirement a catalogue text has by default, so a missing HomSoapAction
         // no longer stops the request.
         f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction).Obrigatorio(false);
       },
       false, ""},
      {"message namespace from the catalogue",
       [](TFamiliaABRASF& f) { f.Config.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace); },
       true, "Não informado o XMLNameSpace do provedor Tecnos no catálogo de municípios (chave ProXMLNameSpace)" + fim},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TFamiliaABRASF f = FamiliaConsulta();
    // Works on a fresh family for each case, so one case's change cannot reach the next.
    k.mudar(f);
    // The Params line exists but has neither BaseAcao nor NsQ, and no catalogue line gives
    // SoapAction or XMLNameSpace. Each text the cases ask for is therefore missing.
    Consulta q(f, k.producao, "Outro:1");
    ConferirEnvio(q, q.Executar(), k.mensagem);
  }
  // Given in the catalogue, the same texts go out.
  TFamiliaABRASF f = FamiliaConsulta();
  f.AcaoBase = TTextoFamilia::Parametro("BaseAcao").Obrigatorio();
  f.Namespaces.push_back({"q", TTextoFamilia::Parametro("NsQ")});
  // Two pairs separated by a vertical bar: BaseAcao gives acao-a/, which precedes the row's Acao,
  // and NsQ gives ns-q for the prefix q.
  Consulta q(f, true, "BaseAcao:acao-a/|NsQ:ns-q");
  EXPECT_EQ(CodigosDe(q.Executar()), std::vector<std::string>{"X202"});
  EXPECT_EQ(q.http->Ultima().Header("SOAPAction"), "acao-a/Acao");
  EXPECT_NE(q.http->Ultima().Body.find(" xmlns:q=\"ns-q\""), std::string::npos);
}

// The issuer's keys a family sends are checked before sending: X124 for the access key,
// X125 for the authorisation key, also when it goes as the Authorization header.
TEST(FamiliaABRASF, IssuerKeysTheFamilySendsAreRequired) {
  // Runs each family twice, first without usable keys and then with both, so the same
  // configuration is seen to stop and to pass.
  struct Caso {
    const char* nome;
    std::function<void(TConfigFamiliaABRASF&)> mudar;
    std::vector<std::string> codigos;
  };
  const std::vector<Caso> casos = {
      {"access key", [](TConfigFamiliaABRASF& c) { c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAcesso}; },
       {"X124"}},
      {"authorisation key",
       [](TConfigFamiliaABRASF& c) { c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAutorizacao}; }, {"X125"}},
      {"Authorization header", [](TConfigFamiliaABRASF& c) { c.UseAuthorizationHeader = true; }, {"X125"}},
      {"both keys",
       [](TConfigFamiliaABRASF& c) {
         // Two missing keys give two errors in one run, the access key first; the check does not
         // end at the first one.
         c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAcesso, &TVexaNFSeXAutenticacao::RequerChaveAutorizacao};
       },
       {"X124", "X125"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TFamiliaABRASF f = FamiliaConsulta();
    k.mudar(f.Config);
    {
      // The inner block ends this Consulta before the next one is built on the same family.
      Consulta q(f, true, "");
      // A single space counts as missing, just like the authorisation key, which is not set at all
      // in this half.
      q.c.Configuracoes().Geral().Emitente().WSChaveAcesso = " ";
      EXPECT_EQ(CodigosDe(q.Executar()), k.codigos);
      EXPECT_TRUE(q.http->Requisicoes().empty());
    }
    // Both keys are filled in for every case; a key the family does not ask for causes no error.
    Consulta q(f, true, "");
    q.c.Configuracoes().Geral().Emitente().WSChaveAcesso = "acesso";
    q.c.Configuracoes().Geral().Emitente().WSChaveAutoriz = "autoriz";
    EXPECT_EQ(CodigosDe(q.Executar()), std::vector<std::string>{"X202"});
    EXPECT_EQ(q.http->Requisicoes().size(), 1u);
  }
}

// SOAP 1.2 (the action in the content type) and REST (the body as built, the answer
// used whole); the content type the family gives wins.
TEST(FamiliaABRASF, ClientKinds) {
  {
    // The request uses the SOAP 1.2 envelope while the answer still comes in a 1.1 one. Resp is
    // found all the same, so extraction does not depend on the two versions matching.
    Ambiente a;
    TFamiliaABRASF f = FamiliaSimples();
    f.Cliente.Tipo = TClienteFamilia::tcSoap12;
    EXPECT_EQ(a.Chamar(f, true, "<c/>", "<m/>", "<W><OpResponse><Resp><A/></Resp></OpResponse></W>"),
              "<Resp xmlns:soapenv=\"" + kSoap11 + "\"><A/></Resp>");
    const TDFeHttpTeste::Requisicao& req = a.http->Ultima();
    EXPECT_EQ(req.MimeType, "application/soap+xml;action=\"Acao\"");
    // Only the envelope's start tag is compared, up to and including its first >.
    EXPECT_EQ(req.Body.substr(0, req.Body.find('>') + 1),
              "<soapenv:Envelope xmlns:soapenv=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:p=\"urn:p\">");
  }
  Ambiente a;
  TFamiliaABRASF f = FamiliaSimples();
  // The client kind and its content type. The type is given in full because it replaces the
  // client's own value rather than adding to it.
  f.Cliente = {TClienteFamilia::tcRest, "application/xml; charset=utf-8"};
  f.Corpo.Forma = ftXml;
  f.Corpo.TagCabecalho.clear();
  f.Corpo.TagDados.clear();
  // The path is shortened to Resp alone, and the element is still found inside OpResponse. With no
  // envelope above it, the result carries no soapenv declaration.
  f.Operacoes.front().Respostas = {"Resp"};
  a.http->Responder(200, "<OpResponse><Resp><A/></Resp></OpResponse>");
  TVexaNFSeXWebserviceFamiliaABRASF c(&a.comp, tmRecepcionar, "https://127.0.0.1:1/ws", f, a.Contexto(true));
  EXPECT_EQ(c.Recepcionar("<c/>", "<m/>"), "<Resp><A/></Resp>");
  EXPECT_EQ(a.http->Ultima().MimeType, "application/xml; charset=utf-8");
  // There is no envelope in this form, and the declaration of p that would stand on it is not
  // written either.
  EXPECT_EQ(a.http->Ultima().Body, "<p:Op><p:OpRequest><m/></p:OpRequest></p:Op>");
}

// A family may put content of its own into the SOAP header.
TEST(FamiliaABRASF, FamilyAddsSoapHeaderContent) {
  // Local client that overrides one hook. The text it returns goes between the tags of the SOAP
  // header as it is, so it has to be well-formed and may use only prefixes the request declares,
  // here p.
  class TCliente : public TVexaNFSeXWebserviceFamiliaABRASF {
  public:
    using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
    std::string GetCabecalhoSoap() override { return "<p:Chave>k</p:Chave>"; }
  };
  Ambiente a;
  const TFamiliaABRASF f = FamiliaSimples();
  a.http->Responder(200, "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\"><soapenv:Body><W/></soapenv:Body>"
                         "</soapenv:Envelope>");
  TCliente c(&a.comp, tmRecepcionar, "https://127.0.0.1:1/ws", f, a.Contexto(true));
  // The return value is ignored: the answer holds no OpResponse, and only the request matters
  // here.
  c.Recepcionar("<c/>", "<m/>");
  EXPECT_EQ(a.http->Ultima().Body,
            Envelope(" xmlns:p=\"urn:p\"", "<p:Chave>k</p:Chave>",
                     "<p:Op><p:OpRequest><nfseCabecMsg>&lt;c/&gt;</nfseCabecMsg><nfseDadosMsg>&lt;m/&gt;"
                     "</nfseDadosMsg></p:OpRequest></p:Op>"));
}

// An HTML page in place of an answer, known by its markup, becomes the error list of
// the text of its element (else its title) when the family lists the step; an answer of
// the layout goes on through the family's steps whatever words it holds.
TEST(FamiliaABRASF, HtmlPageStepGivesTheErrorList) {
  // status is part of each case because pages often come with an error code; the 503 and 500 cases
  // show that such an answer still reaches the clean-up steps.
  struct Caso {
    const char* nome;
    int status;
    std::string resposta;
    std::string esperado;
  };
  // Start of the error list that replaces a page. The code and the correction stay empty, since a
  // page gives nothing but a text.
  const std::string lista = "<a><ListaMensagemRetorno><MensagemRetorno><Codigo></Codigo><Mensagem>";
  const std::string fim = "</Mensagem><Correcao></Correcao></MensagemRetorno></ListaMensagemRetorno></a>";
  const std::vector<Caso> casos = {
      {"page", 503, "<html><head><title>T</title></head><body><h2>Falha &amp; erro</h2></body></html>",
       lista + "Falha &amp; erro" + fim},
      {"page without the element", 200, "<!DOCTYPE html><html><head><title>Manutenção</title></head></html>",
       lista + "Manutenção" + fim},
      {"page that says nothing", 500, "<html><body></body></html>",
       lista + "O serviço respondeu com uma página HTML sem mensagem." + fim},
      {"answer of the layout", 200,
       "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\"><soapenv:Body><W><OpResponse><Resp><E>Shopping Center, "
       "html</E></Resp></OpResponse></W></soapenv:Body></soapenv:Envelope>",
       "<Resp xmlns:soapenv=\"" + kSoap11 + "\"><E>Shopping Center, html</E></Resp>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Ambiente a;
    TFamiliaABRASF f = FamiliaSimples();
    // The page step stands first and takes the name of the element to read, h2. The text is looked
    // for there, then in the title, and a page with neither gives a fixed sentence. The layout
    // answer contains the word html in its text and must still pass on to the later steps.
    f.Limpeza = {TPassoLimpeza(lpPaginaHtml, "h2"), TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText)};
    a.http->Responder(k.status, k.resposta);
    TVexaNFSeXWebserviceFamiliaABRASF c(&a.comp, tmRecepcionar, "https://127.0.0.1:1/ws", f, a.Contexto(true));
    EXPECT_EQ(c.Recepcionar("<c/>", "<m/>"), k.esperado);
  }
  // The helper escapes the text it is given, so a < in a message cannot break the list it is
  // placed in.
  EXPECT_EQ(ListaMensagemRetornoTexto("a < b"), lista + "a &lt; b" + fim);
}

// A Params value in production with a constant in homologation, and the further texts
// a family requires: checked before anything is sent, each naming its key.
TEST(FamiliaABRASF, ParamsInProductionAndFurtherRequiredTexts) {
  // A new context starts as production, which the first two checks rely on; Producao is switched
  // only afterwards.
  TContextoFamilia ctx;
  TVexaNFSeXConfigParams params;
  params.SetAsString("Alias:cidade");
  ctx.Params = &params;
  // One text with two sources: the Params key in production and the constant teste in
  // homologation, where Params is not consulted. Its catalogue name stays Alias.
  const TTextoFamilia alias = TTextoFamilia::ParametroEmProducao("Alias", "teste");
  EXPECT_EQ(ctx.Resolver(alias), "cidade");
  EXPECT_EQ(ctx.NomeCatalogo(alias), "Alias");
  ctx.Producao = false;
  EXPECT_EQ(ctx.Resolver(alias), "teste");

  const std::string fim = ", favor entrar em contato com a Prefeitura ou Provedor.";
  struct Caso {
    const char* nome;
    bool producao;
    std::string params;
    std::vector<std::string> linhas;
    std::string mensagem;  // empty: sent
  };
  // Only the current environment's line counts. In homologation a lone ProNameSpace does not
  // satisfy the namespace, and in production it is enough without HomNameSpace.
  const std::vector<Caso> casos = {
      {"Params value missing in production", true, "Outro:1", {"ProNameSpace=urn:d", "HomNameSpace=urn:d"},
       "Não informado o Alias do provedor Tecnos no catálogo de municípios (chave Params)" + fim},
      {"the constant in homologation", false, "", {"ProNameSpace=urn:d", "HomNameSpace=urn:d"}, ""},
      {"catalogue text missing", false, "Alias:x", {"ProNameSpace=urn:d"},
       "Não informado o NameSpace do provedor Tecnos no catálogo de municípios (chave HomNameSpace)" + fim},
      {"both there", true, "Alias:x", {"ProNameSpace=urn:d"}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TFamiliaABRASF f = FamiliaConsulta();
    // Texts checked before sending although neither the body nor the action of this family uses
    // them. An operation stops if any of them resolves blank.
    f.Exigidos = {alias, TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)};
    Consulta q(f, k.producao, k.params, k.linhas);
    ConferirEnvio(q, q.Executar(), k.mensagem);
  }
}

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {

// Texts on the host of a catalogue value: a path on the NameSpace's host, and a scheme
// and suffix around the host (port kept) of the environment's address.
TEST(FamiliaABRASF, TextsOnTheHostOfACatalogueValue) {
  struct Caso {
    std::string endereco, namespaceServico;
    std::string noHost, doEndereco;
  };
  const std::vector<Caso> casos = {
      {"https://nfse.cidade.gov.br/ws/servico.asmx", "http://nfse.abase.com.br/NFSeWS",
       "http://nfse.abase.com.br/nfse.xsd", "http://nfse.cidade.gov.br/"},
      {"https://nfse.cidade.gov.br:8443?wsdl", "http://ns.teste:81/", "http://ns.teste:81/nfse.xsd",
       "http://nfse.cidade.gov.br:8443/"},
      {"", "", "", ""},
      {"sem-esquema", "urn:x", "urn:x/nfse.xsd", ""},
  };
  const TTextoFamilia noHost = TTextoFamilia::NameSpaceNoHostCatalogo("/nfse.xsd");
  const TTextoFamilia doEndereco = TTextoFamilia::HostDoEndereco("http://", "/");
  // Both kinds are required from the start, so a family need not call Obrigatorio for them.
  EXPECT_TRUE(noHost.Exigido);
  EXPECT_TRUE(doEndereco.Exigido);
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.endereco);
    TWebserviceInfo w;
    // The host is taken from this address, the only one the test fills in.
    w.Recepcionar = k.endereco;
    w.NameSpace = k.namespaceServico;
    TContextoFamilia ctx;
    ctx.Enderecos = &w;
    EXPECT_EQ(ctx.Resolver(noHost), k.noHost);
    EXPECT_EQ(ctx.Resolver(doEndereco), k.doEndereco);
  }
  // With no catalogue entry at all the text resolves empty instead of failing. The key name is
  // still known, as it depends on the kind of text and not on the addresses.
  TContextoFamilia semEnderecos;
  EXPECT_EQ(semEnderecos.Resolver(doEndereco), "");
  EXPECT_EQ(semEnderecos.NomeCatalogo(noHost), "NameSpace");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
