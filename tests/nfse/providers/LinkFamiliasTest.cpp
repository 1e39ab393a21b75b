// One rule for links, family by family: a link the service sends with its separators
// escaped once more than the document needs ("&amp;" after the parse, "&amp;amp;" in
// the XML text, "&amp;" in a JSON text) comes out with plain "&", whether a reader takes
// it from a document or an answer step from the service's answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The text the table's rows are compared with, its separators already plain. LinkEnviado spells
// the same address with escaped separators, so the two have to be changed together or the
// comparisons fail.
constexpr const char* kLinkLido = "https://nfse.cidade.teste/v?n=1&c=A&t=2";

// The link as the service sends it, in an XML or a JSON text.
std::string LinkEnviado(bool AJson) {
  // An XML parser undoes one level of escaping and a JSON parser undoes none, so both forms reach
  // the provider's code as "&amp;". In XML, "n=1&amp;amp;c=A" is parsed to "n=1&amp;c=A", and the
  // family still has to turn that into "n=1&c=A". With a single level in the XML text the parser
  // alone would give the plain link, and the test would pass without exercising that last step.
  return AJson ? "https://nfse.cidade.teste/v?n=1&amp;c=A&amp;t=2" : "https://nfse.cidade.teste/v?n=1&amp;amp;c=A&amp;amp;t=2";
}

// A cast to a reference throws std::bad_cast when the provider is of another class. The steps
// below call this inside the test's try block, so such a row is reported as its own failure.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// A step of the family that reads ATexto and the link it gives.
using TPasso = std::function<std::string(Cenario& s, const std::string& ATexto)>;

// The family's reader, given the document.
std::string Documento(Cenario& s, const std::string& ATexto) {
  // LerXML takes the note, the type and the treated text as variables; only the note's link is
  // handed back. A reader that finds the number but not the link therefore fails the comparison.
  TNFSe n;
  TtpXML tipo = txmlRPS;
  std::string tratado;
  Provedor(s).LerXML(ATexto, n, tipo, tratado);
  return n.Link;
}

// The answer step ATratar of the provider over ATexto, the answer (its SOAP body) of a
// note's RPS 10, into the operation's response r; AAntes sets what the step needs first.
template <class R, class F>
R& Tratar(Cenario& s, R& r, const std::string& ATexto, F ATratar, const std::function<void(R&)>& AAntes = {}) {
  // The order matters. The note numbered 10 must exist first, because several answers in the table
  // name RPS 10. Clear comes before the answer text and before AAntes, so that it cannot undo
  // either of them, and the step runs last, over a response that is fully prepared.
  s.NovaNota("10");
  r.Clear();
  r.ArquivoRetorno = ATexto;
  // The default is an empty std::function, which would throw std::bad_function_call if called; the
  // steps that need no preparation leave it out.
  if (AAntes) AAntes(r);
  // ATratar is a pointer to a member function, so this calls it on the scenario's provider with r.
  // The text is read from ArquivoRetorno, without going through the component's own send or query
  // methods.
  std::invoke(ATratar, Provedor(s), r);
  return r;
}
std::string Emissao(Cenario& s, const std::string& ATexto) {
  // R is given explicitly because it cannot be deduced from a lambda passed where a std::function
  // is expected. The lambda sets the unitary mode after Clear, so the step treats the text as the
  // answer to a single note's send.
  return Tratar<TNFSeEmiteResponse>(s, s.c.WebService().Emite(), ATexto, &TVexaNFSeXProvider::TratarRetornoEmitir,
                                    [](TNFSeEmiteResponse& r) { r.ModoEnvio = meUnitario; })
      .Link;
}
std::string ConsultaRps(Cenario& s, const std::string& ATexto) {
  // With no preparation to pass, R is deduced from the response argument alone.
  return Tratar(s, s.c.WebService().ConsultaNFSeporRps(), ATexto, &TVexaNFSeXProvider::TratarRetornoConsultaNFSeporRps)
      .Link;
}
std::string ConsultaNumero(Cenario& s, const std::string& ATexto) {
  // The kind of query is part of the response's own data, so it has to be set again after Clear:
  // here a query by number. R is explicit for the same reason as in Emissao.
  return Tratar<TNFSeConsultaNFSeResponse>(
             s, s.c.WebService().ConsultaNFSe(), ATexto, &TVexaNFSeXProvider::TratarRetornoConsultaNFSe,
             [](TNFSeConsultaNFSeResponse& r) { r.InfConsultaNFSe().tpConsulta = tcPorNumero; })
      .Link;
}
std::string ConsultaLote(Cenario& s, const std::string& ATexto) {
  // A lot query gives its links per summary, not on the response itself, so the first summary is
  // read. The marker text separates an answer that produced no summary from one whose summary has
  // an empty link, which would look alike in a failure message.
  auto& r = Tratar(s, s.c.WebService().ConsultaLoteRps(), ATexto, &TVexaNFSeXProvider::TratarRetornoConsultaLoteRps);
  return r.Resumos().Count() > 0 ? r.Resumos().Items(0).Link : "<sem resumo>";
}
std::string ConsultaLink(Cenario& s, const std::string& ATexto) {
  return Tratar(s, s.c.WebService().ConsultaLinkNFSe(), ATexto, &TVexaNFSeXProvider::TratarRetornoConsultaLinkNFSe).Link;
}
std::string Cancelamento(Cenario& s, const std::string& ATexto) {
  // Takes the link from the response itself, for the families whose cancellation answer carries
  // the note's link. LinkDoCancelamento runs the same step but looks in RetCancelamento; a row has
  // to name the one that matches where its family stores the link.
  return Tratar(s, s.c.WebService().CancelaNFSe(), ATexto, &TVexaNFSeXProvider::TratarRetornoCancelaNFSe).Link;
}
// The link the service answers a cancellation with, in place of a message.
std::string LinkDoCancelamento(Cenario& s, const std::string& ATexto) {
  return Tratar(s, s.c.WebService().CancelaNFSe(), ATexto, &TVexaNFSeXProvider::TratarRetornoCancelaNFSe)
      .RetCancelamento()
      .Link;
}

// One row of the table: the family and version to build, the step to run and the text it reads.
// Rows are filled by position, so the order of the fields matters. Params stands last, with a
// default, so that rows can leave it out; only the NFEletronica row gives one.
struct CasoLink {
  const char* Provedor;
  const char* Versao;
  const char* Passo;  // what reads it
  TPasso Ler;
  std::string Texto;  // "%LINK%" where the link stands; JSON when it starts with '{'
  const char* Params = "";  // the catalogue's Params of the municipality
};

// Shared by three rows: two readers take it as a document and one RPS query takes it as an answer.
// Its RPS number is the 10 of the note that Tratar adds, and its opening brace selects the JSON
// form of the link.
const std::string kNfseJson = R"({"DadosNfse":{"NumeroNfse":"1","LinkNfse":"%LINK%","Rps":{"Numero":"10"}}})";

const std::vector<CasoLink>& Casos() {
  // Built on the first call, and shared from then on. To cover another family or step, add a row
  // with %LINK% at the place where the service puts the link, leaving the escaping to the test; a
  // text without that mark receives no link, so its comparison fails.
  static const std::vector<CasoLink> c = {
      {"Bauhaus", "", "reader", Documento, kNfseJson},
      {"Aspec", "", "reader", Documento, kNfseJson},
      {"XTRTecnologia", "", "RPS query", ConsultaRps, kNfseJson},
      {"EL", "", "reader", Documento,
       "<notasFiscais><Nfse><Id>%LINK%</Id><IdentificacaoNfse><Numero>7</Numero></IdentificacaoNfse></Nfse>"
       "</notasFiscais>"},
      {"WebFisco", "", "reader", Documento, "<item><nfenumero>1</nfenumero><nfelink>%LINK%</nfelink></item>"},
      {"WebFisco", "", "RPS query", ConsultaRps, "<r><okk>OK</okk><nfenumero>1</nfenumero><nfelink>%LINK%</nfelink></r>"},
      {"WebFisco", "", "cancellation", LinkDoCancelamento, "<r><okk>%LINK%</okk></r>"},
      {"ISSDSF", "", "reader", Documento, "<Nota><NumeroNota>1</NumeroNota><URLNotaFiscal>%LINK%</URLNotaFiscal></Nota>"},
      {"ISSDSF", "", "lot query", ConsultaLote,
       "<RetornoConsultaLote><ListaNFSe><ConsultaNFSe><NumeroNFe>1</NumeroNFe><URLNotaFiscal>%LINK%</URLNotaFiscal>"
       "</ConsultaNFSe></ListaNFSe></RetornoConsultaLote>"},
      {"SigISS", "1.00", "reader", Documento,
       "<DadosNota><nota>1</nota><LinkImpressao>%LINK%</LinkImpressao></DadosNota>"},
      {"SigISS", "1.03", "reader of the mirror", Documento,
       "<EspelhoNfse><Nfse><IdentificacaoNfse><Numero>1</Numero><LinkImpressao>%LINK%</LinkImpressao>"
       "</IdentificacaoNfse></Nfse></EspelhoNfse>"},
      {"SigISS", "1.00", "emission", Emissao,
       "<r><RetornoNota><Nota>1</Nota><LinkImpressao>%LINK%</LinkImpressao></RetornoNota></r>"},
      {"SigISS", "1.00", "cancellation", Cancelamento,
       "<r><RetornoNota><Nota>1</Nota><LinkImpressao>%LINK%</LinkImpressao></RetornoNota></r>"},
      {"ISSMap", "", "reader", Documento, "<NOTA><COD>1</COD><LINK>%LINK%</LINK></NOTA>"},
      {"Smart4", "", "reader", Documento, "<NOTA><COD>1</COD><LINK>%LINK%</LINK></NOTA>"},
      {"GeisWeb", "", "reader", Documento,
       "<Nfse><IdentificacaoNfse><NumeroNfse>1</NumeroNfse></IdentificacaoNfse><LinkConsulta>%LINK%</LinkConsulta>"
       "</Nfse>"},
      {"GeisWeb", "", "emission", Emissao,
       "<r><Nfse><IdentificacaoNfse><NumeroNfse>1</NumeroNfse><NumeroRps>10</NumeroRps></IdentificacaoNfse>"
       "<LinkConsulta>%LINK%</LinkConsulta></Nfse></r>"},
      {"GeisWeb", "", "link query", ConsultaLink, "<r><NumeroNfse>1</NumeroNfse><Link>%LINK%</Link></r>"},
      {"Giap", "1.00", "reader", Documento, "<notaFiscal><dadosPrestador><numeroNota>1</numeroNota><link>%LINK%</link></dadosPrestador></notaFiscal>"},
      {"Giap", "1.00", "emission", Emissao,
       "<nfeResposta><notaFiscal><numeroNota>1</numeroNota><statusEmissao>200</statusEmissao><link>%LINK%</link>"
       "<numeroRps>10</numeroRps></notaFiscal></nfeResposta>"},
      {"Giap", "1.00", "RPS query", ConsultaRps,
       "<consulta><notaExiste>Sim</notaExiste><numeroNota>1</numeroNota><wsLink>%LINK%</wsLink></consulta>"},
      {"CTA", "", "emission", Emissao, "<a><Nfse><NumeroNFSe>1</NumeroNFSe><LinkNFSe>%LINK%</LinkNFSe></Nfse></a>"},
      {"CTA", "", "cancellation", Cancelamento, "<a><numero_nfse>1</numero_nfse><link_nfse>%LINK%</link_nfse></a>"},
      {"eGoverneISS", "", "emission", Emissao,
       "<EmitirResult><NotaFiscalGerada><Numero>1</Numero><Link>%LINK%</Link></NotaFiscalGerada></EmitirResult>"},
      {"eGoverneISS", "", "RPS query", ConsultaRps,
       "<ConsultarResult><NotasGeradas><NotaFiscalConsultaDTO><Numero>1</Numero><LinkNFE>%LINK%</LinkNFE>"
       "</NotaFiscalConsultaDTO></NotasGeradas></ConsultarResult>"},
      {"Siappa", "", "emission", Emissao,
       "<r><Sdt_ws_001_out_gera_nfse_token><ws_001_out_status_retorno>S</ws_001_out_status_retorno>"
       "<ws_001_out_nfse_numero>1</ws_001_out_nfse_numero><ws_001_out_nfse_data_hora>15/03/2024"
       "</ws_001_out_nfse_data_hora><ws_001_out_nfse_url_emissao>%LINK%</ws_001_out_nfse_url_emissao>"
       "</Sdt_ws_001_out_gera_nfse_token></r>"},
      {"Siappa", "", "NFS-e query", ConsultaNumero,
       "<r><Sdt_ws_003_out_cons_nfse_token><ws_003_out_nfse_numero>1</ws_003_out_nfse_numero>"
       "<ws_003_out_nfse_data_hora>15/03/2024</ws_003_out_nfse_data_hora><ws_003_out_nfse_url_emissao>%LINK%"
       "</ws_003_out_nfse_url_emissao></Sdt_ws_003_out_cons_nfse_token></r>"},
      {"Publica", "", "RPS query", ConsultaRps,
       "<ConsultarNfseRpsResposta><ListaNfse><CompNfse><Nfse><InfNfse><Numero>1</Numero>"
       "<IdentificacaoRps><Numero>10</Numero></IdentificacaoRps><LinkVisualizacaoNfse>%LINK%</LinkVisualizacaoNfse>"
       "</InfNfse></Nfse></CompNfse></ListaNfse></ConsultarNfseRpsResposta>"},
      {"ISSLencois", "", "emission", Emissao, "<r><Retorno><url>%LINK%</url></Retorno></r>"},
      {"SmarAPD", "", "link query", ConsultaLink,
       "<r><return><util><urlAutenticidade>%LINK%</urlAutenticidade></util></return></r>"},
      {"ISSNet", "2.04", "link query", ConsultaLink,
       "<ConsultarUrlNfseResposta><ListaLinks><Links><IdentificacaoNfse><Numero>1</Numero></IdentificacaoNfse>"
       "<UrlVisualizacaoNfse>%LINK%</UrlVisualizacaoNfse></Links></ListaLinks></ConsultarUrlNfseResposta>"},
      {"CTAConsult", "", "emission", Emissao, "<r><numeroNota>1</numeroNota><linkPdfNota>%LINK%</linkPdfNota></r>"},
      {"Conam", "", "link query", ConsultaLink,
       "<r><Sucesso>true</Sucesso><Lista_Notas><Nota><LinkImpressao>%LINK%</LinkImpressao></Nota></Lista_Notas></r>"},
      {"NFEletronica", "", "link query", ConsultaLink, "<r><Consulta_LinkResult>%LINK%</Consulta_LinkResult></r>",
       "HostLink:nfse.cidade.teste"},
      // The ABRASF kits' readers, through a family of each version; either element.
      {"Betha", "1.00", "reader", Documento,
       "<CompNfse><Nfse><InfNfse><Numero>1</Numero><LinkVisualizacaoNfse>%LINK%</LinkVisualizacaoNfse></InfNfse>"
       "</Nfse></CompNfse>"},
      {"Betha", "1.00", "reader (LinkPdf)", Documento,
       "<CompNfse><Nfse><InfNfse><Numero>1</Numero><LinkPdf>%LINK%</LinkPdf></InfNfse></Nfse></CompNfse>"},
      {"ABase", "2.04", "reader", Documento,
       "<CompNfse><Nfse><InfNfse><Numero>1</Numero><UrlNfse>%LINK%</UrlNfse></InfNfse></Nfse></CompNfse>"},
      {"ABase", "2.04", "reader (LinkNota)", Documento,
       "<CompNfse><Nfse><InfNfse><Numero>1</Numero><LinkNota>%LINK%</LinkNota></InfNfse></Nfse></CompNfse>"},
  };
  return c;
}

// The rows run in one test with non-fatal checks, so a family that fails does not hide the result
// of those after it. The trace names family, version and step, since a family may have several
// rows.
TEST(LinkFamilias, AnEscapedLinkComesOutWithPlainAmpersands) {
  for (const CasoLink& k : Casos()) {
    SCOPED_TRACE(std::string(k.Provedor) + " " + k.Versao + " " + k.Passo);
    OpcoesCenario o;
    o.Provedor = k.Provedor;
    o.Versao = k.Versao;
    o.Params = k.Params;
    // The same pair goes to both namespace settings, whatever the family; the rows differ only in
    // provider, version, Params, step and text.
    o.NameSpace = o.XMLNameSpace = {"http://servico.cidade.teste/", "http://servico.cidade.teste/"};
    // A new scenario for each row keeps the notes and responses of one family away from the next.
    Cenario s(o);
    // The first character decides the escaping: '{' gets the JSON form, anything else the XML
    // form. A row's text must therefore not be empty, and a JSON text must not begin with a space.
    const std::string texto = StringReplace(k.Texto, "%LINK%", LinkEnviado(k.Texto.front() == '{'), rfReplaceAll);
    try {
      EXPECT_EQ(k.Ler(s, texto), kLinkLido) << texto;
    } catch (const std::exception& e) {
      // An exception from a step becomes a failure of this row, shown with the text that caused
      // it, and the loop goes on to the next one.
      ADD_FAILURE() << e.what() << "\n" << texto;
    }
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
