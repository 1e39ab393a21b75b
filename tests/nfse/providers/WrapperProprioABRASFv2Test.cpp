// The ABRASF version 2 families with SOAP strings of their own (Link3, Mitra,
// NEAInformatica, NotaInteligente, Prodata, Siam, SystemPro, SysISS) over the recording
// transport: every operation each one offers, in both environments (address, action,
// envelope declarations, the whole body), the operations it leaves out (nothing sent),
// the client certificate, and canned answers (an ABRASF error, an L000 alert, an issued
// NFS-e kept as received).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The namespace of the messages for the families that use NsABRASF. The canned L000 answer is
// written in it for all families, including Mitra and Siam, whose requests use the catalogue's
// XMLNameSpace.
const std::string kNsABRASF = "http://www.abrasf.org.br/nfse.xsd";
// NEAInformatica's service namespace, the same in both environments.
const std::string kNsServicoABRASF = "http://nfse.abrasf.org.br";
// Siam's service namespace. It ends in a slash, so the action is made by appending to it directly;
// Prodata's has none and needs one added.
const std::string kTempuri = "http://tempuri.org/";
// The catalogue's texts of the test municipality, one per environment.
const std::pair<std::string, std::string> kNameSpace = {"http://ws.producao.teste/", "http://ws.homologacao.teste/"};
// Prodata's service namespace is a host alone.
const std::pair<std::string, std::string> kNameSpaceHost = {"http://ws.producao.teste", "http://ws.homologacao.teste"};
// In these pairs the first text is for production and the second for homologation. They differ so
// that a mix-up of environments shows in the envelope or the message.
const std::pair<std::string, std::string> kXMLNameSpace = {"http://xsd.producao.teste/nfse.xsd",
                                                           "http://xsd.homologacao.teste/nfse.xsd"};

std::string Esc(const std::string& t) { return EscaparTextoXml(t); }
// The text goes in raw and must not contain the mark that closes a CDATA section.
std::string CData(const std::string& t) { return "<![CDATA[" + t + "]]>"; }
// The content is inserted as given, so that calls can be nested; plain text must pass through Esc
// or CData first.
std::string Elem(const std::string& Nome, const std::string& Conteudo) {
  return "<" + Nome + ">" + Conteudo + "</" + Nome + ">";
}

// The standard names of each operation: the service's operation, the ABRASF answer.
struct Nomes {
  TMetodo Metodo;
  // Resposta is the default answer element, which a family may replace through its own function.
  // Caption is used only in the text of the X999 error.
  std::string Operacao, Resposta, Caption;
};
// Built on the first call and kept until the program ends, so the references that NomesDe returns
// stay valid.
const std::vector<Nomes>& TabelaNomes() {
  static const std::vector<Nomes> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "Recepcionar"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta", "Recepcionar Síncrono"},
      {tmGerar, "GerarNfse", "GerarNfseResposta", "Gerar NFSe"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "Consultar Lote"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta", "Consultar NFSe Por Faixa"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "Consultar NFSe Por RPS"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
       "Consultar Serviço Prestado NFSe"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
       "Consultar Serviço Tomado NFSe"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "Cancelar"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta", "Substituir NFSe"},
  };
  return t;
}
const Nomes& NomesDe(TMetodo m) {
  for (const Nomes& n : TabelaNomes())
    if (n.Metodo == m) return n;
  // A method missing from the table stops the test instead of being given another operation's
  // names.
  throw std::logic_error("operação fora da tabela");
}
// Expects a text that starts with an ASCII capital, as the names in the table do: "GerarNfse"
// becomes "gerarNfse". The shift is not checked, so any other first character would come out
// wrong, and an empty text is not allowed.
std::string MinusculaInicial(std::string t) {
  t[0] = static_cast<char>(t[0] - 'A' + 'a');
  return t;
}
// The lambda takes an unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold. "Enviarloterps" becomes "ENVIARLOTERPS".
std::string Maiusculas(std::string t) {
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return t;
}

// What one family sends and answers, as its service expects it.
struct Familia {
  // The rows of Familias fill these fields by position, so a new field or another order here means
  // changing the rows as well.
  const char* Provedor;
  const char* Versao;
  // Splits the operations between two tests: those listed must be sent and answered, and the
  // others must end in X999 with nothing sent.
  std::vector<TMetodo> Oferecidos;
  bool Certificado;
  bool LoteAssincrono;  // the lot of the answer tests: asynchronous, else synchronous
  // The envelope's declarations after soapenv's, for the environment.
  std::function<std::string(bool Producao)> Declaracoes;
  // The expected SOAPAction. Some families return an empty text, and then the header must be
  // empty.
  std::function<std::string(TMetodo, bool Producao)> Acao;
  // The whole body from the header and the message as built.
  std::function<std::string(TMetodo, const std::string& Cabecalho, const std::string& Msg)> Corpo;
  // The ABRASF answer element the family's walk looks for.
  std::function<std::string(TMetodo)> Resposta;
  // The content of the answer's soapenv:Body around the ABRASF answer.
  std::function<std::string(TMetodo, const std::string& Abrasf)> RespostaServico;
  // The namespace of the messages in the environment.
  std::function<std::string(bool Producao)> NameSpaceMensagens;
  // The signing switches on.
  std::vector<bool TConfigAssinar::*> Assinados;
  // The catalogue's NameSpace of the test municipality.
  std::pair<std::string, std::string> NameSpace = kNameSpace;
};

std::string Ambiente(const std::pair<std::string, std::string>& p, bool Producao) {
  return Producao ? p.first : p.second;
}

// The ten methods of TabelaNomes, for the families that leave none of them out.
const std::vector<TMetodo> kDez = {tmRecepcionar,         tmRecepcionarSincrono,          tmGerar,
                                   tmConsultarLote,       tmConsultarNFSePorFaixa,        tmConsultarNFSePorRps,
                                   tmConsultarNFSeServicoPrestado, tmConsultarNFSeServicoTomado, tmCancelarNFSe,
                                   tmSubstituirNFSe};

std::string RespostaPadrao(TMetodo m) { return NomesDe(m).Resposta; }
// Link3, Mitra and Prodata name the answer to the range query after the service's operation, with
// "Por"; the table's ConsultarNfseFaixaResposta serves the others.
std::string RespostaFaixaPorNome(TMetodo m) {
  return m == tmConsultarNFSePorFaixa ? "ConsultarNfsePorFaixaResposta" : NomesDe(m).Resposta;
}
// The environment is ignored; the parameter is there so that the function fits NameSpaceMensagens
// beside NsXML.
std::string NsABRASF(bool) { return kNsABRASF; }
std::string NsXML(bool p) { return Ambiente(kXMLNameSpace, p); }
// Header and message are inserted as given. The caller chooses how to protect them, since
// SystemPro uses escaping for some operations and CDATA for others.
std::string CabecalhoEDados(const std::string& Elemento, const std::string& Cab, const std::string& Msg) {
  return Elem(Elemento, Elem("nfseCabecMsg", Cab) + Elem("nfseDadosMsg", Msg));
}
// The operation's answer element holding "return" and "outputXML" (or only one of them).
std::string RespostaEm(const std::string& Operacao, const std::vector<std::string>& Envoltorios,
                       const std::string& Abrasf, const std::string& Ns = "x") {
  std::string r = Esc(Abrasf);
  // Wraps from the inside out, so the list reads from the outermost element: with {"return",
  // "outputXML"} the text first goes into outputXML and that into return. The answer is escaped
  // once, before any wrapping.
  for (auto it = Envoltorios.rbegin(); it != Envoltorios.rend(); ++it) r = Elem(*it, r);
  return "<" + Ns + ":" + Operacao + "Response xmlns:" + Ns + "=\"http://resposta.teste/\">" + r + "</" + Ns + ":" +
         Operacao + "Response>";
}

// SysISS's names of the operations ("Enviarloterps"): its wrapper, action, input and
// output elements are made of them.
std::string NomeSysISS(TMetodo m) {
  // The names are written out because they cannot be derived from the table by changing case:
  // RecepcionarLoteRps is "Enviarloterps" here, and ConsultarNfsePorFaixa is "Consultarnfsefaixa".
  switch (m) {
    case tmRecepcionar: return "Enviarloterps";
    case tmRecepcionarSincrono: return "Enviarloterpssincrono";
    case tmGerar: return "Gerarnfse";
    case tmConsultarLote: return "Consultarloterps";
    case tmConsultarNFSePorFaixa: return "Consultarnfsefaixa";
    case tmConsultarNFSePorRps: return "Consultarnfserps";
    case tmConsultarNFSeServicoPrestado: return "Consultarnfseservicoprestado";
    case tmConsultarNFSeServicoTomado: return "Consultarnfseservicotomado";
    case tmCancelarNFSe: return "Cancelarnfse";
    case tmSubstituirNFSe: return "Substituirnfse";
    default: throw std::logic_error("operação fora da tabela");
  }
}

// Pointers to members let a family list its switches as data, and the test reads each one from the
// provider's configuration with the same pointer.
const std::vector<bool TConfigAssinar::*> kRpsLoteGerarCancelar = {
    &TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
// Adds the RPS of a substitution to the list above.
const std::vector<bool TConfigAssinar::*> kTodasAsRps = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps,
                                                         &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe,
                                                         &TConfigAssinar::RpsSubstituirNFSe};

// One row per family. The lambdas capture nothing and lean only on the constants and helpers
// above. A row that ends before NameSpace takes kNameSpace, and only Prodata gives its own.
const std::vector<Familia>& Familias() {
  static const std::vector<Familia> f = {
      {"Link3", "2.00", kDez, true, true,
       [](bool p) { return " xmlns:tns=\"" + Ambiente(kNameSpace, p) + "\""; },
       [](TMetodo m, bool) { return MinusculaInicial(NomesDe(m).Operacao); },
       [](TMetodo m, const std::string&, const std::string& msg) {
         // Link3 sends no header. The wrapper has the same name as the action, such as
         // tns:gerarNfse, and holds the escaped message directly.
         return Elem("tns:" + MinusculaInicial(NomesDe(m).Operacao), Esc(msg));
       },
       RespostaFaixaPorNome,
       [](TMetodo m, const std::string& a) { return RespostaEm(NomesDe(m).Operacao, {"return", "outputXML"}, a); },
       NsABRASF, kRpsLoteGerarCancelar},
      {"Mitra", "2.00", kDez, false, true,
       [](bool p) { return " xmlns:ns2=\"" + Ambiente(kXMLNameSpace, p) + "\""; },
       [](TMetodo, bool) { return std::string(); },
       [](TMetodo m, const std::string& cab, const std::string& msg) {
         // Header and message are escaped separately inside one wrapper, such as
         // ns2:GerarNfseRequest, while the expected action is empty.
         return CabecalhoEDados("ns2:" + NomesDe(m).Operacao + "Request", Esc(cab), Esc(msg));
       },
       RespostaFaixaPorNome,
       [](TMetodo m, const std::string& a) { return RespostaEm(NomesDe(m).Operacao, {"return", "outputXML"}, a); },
       NsXML, {}},
      {"NEAInformatica", "2.00", kDez, true, true,
       [](bool) { return " xmlns:nfse=\"" + kNsServicoABRASF + "\""; },
       [](TMetodo, bool) { return std::string(); },
       [](TMetodo m, const std::string&, const std::string& msg) {
         std::string envio = NomesDe(m).Operacao + "Envio";
         // "Recepcionar" has 11 letters, so the replacement turns RecepcionarLoteRpsEnvio into
         // EnviarLoteRpsEnvio. The other operations keep their name, as in GerarNfseEnvio.
         if (m == tmRecepcionar || m == tmRecepcionarSincrono) envio.replace(0, 11, "Enviar");
         // The outer element keeps the operation's name even for the two lots. The message travels
         // in CDATA and no header is sent.
         return Elem("nfse:" + NomesDe(m).Operacao, Elem(envio, CData(msg)));
       },
       RespostaPadrao,
       [](TMetodo m, const std::string& a) { return RespostaEm(NomesDe(m).Operacao, {"outputXML"}, a); }, NsABRASF,
       kRpsLoteGerarCancelar},
      {"NotaInteligente", "2.00", {tmRecepcionar, tmGerar, tmConsultarLote, tmCancelarNFSe, tmSubstituirNFSe}, true,
       true, [](bool p) { return " xmlns=\"" + Ambiente(kNameSpace, p) + "\""; },
       [](TMetodo m, bool) { return NomesDe(m).Operacao; },
       [](TMetodo m, const std::string&, const std::string& msg) {
         // This Body is an element of the service inside the operation, not the SOAP one. Both
         // elements go without prefix, so the default namespace declared on the envelope applies
         // to them.
         return Elem(NomesDe(m).Operacao, Elem("Body", Esc(msg)));
       },
       RespostaPadrao,
       // The whole answer is read: the ABRASF answer is the body's element.
       [](TMetodo, const std::string& a) { return a; }, NsABRASF, kTodasAsRps},
      {"Prodata", "2.01", kDez, true, true,
       [](bool p) { return " xmlns:ser=\"" + Ambiente(kNameSpaceHost, p) + "\""; },
       [](TMetodo m, bool p) { return Ambiente(kNameSpaceHost, p) + "/" + NomesDe(m).Operacao; },
       [](TMetodo m, const std::string& cab, const std::string& msg) {
         // The same layout as Mitra's, with the ser prefix. Here the action is not empty: it is
         // the host, a slash and the operation's name.
         return CabecalhoEDados("ser:" + NomesDe(m).Operacao + "Request", Esc(cab), Esc(msg));
       },
       RespostaFaixaPorNome,
       [](TMetodo m, const std::string& a) { return RespostaEm(NomesDe(m).Operacao, {"outputXML"}, a); }, NsABRASF,
       kTodasAsRps, kNameSpaceHost},
      {"Siam", "2.00", {tmRecepcionarSincrono, tmConsultarLote, tmCancelarNFSe}, false, false,
       [](bool) { return " xmlns:tem=\"" + kTempuri + "\""; },
       [](TMetodo m, bool) {
         // The parentheses matter: "Envio" is added to whichever name is chosen. The synchronous
         // lot gives EnviarLoteRpsSincronoEnvio, and the lot query gives ConsultarLoteRpsEnvio.
         return kTempuri + "INfse/" + (m == tmRecepcionarSincrono ? std::string("EnviarLoteRpsSincrono")
                                                                   : NomesDe(m).Operacao) + "Envio";
       },
       [](TMetodo m, const std::string&, const std::string& msg) {
         // Must match the last part of the action above. The message goes escaped in tem:param,
         // without a header.
         const std::string e =
             m == tmRecepcionarSincrono ? std::string("EnviarLoteRpsSincronoEnvio") : NomesDe(m).Operacao + "Envio";
         return Elem("tem:" + e, Elem("tem:param", Esc(msg)));
       },
       RespostaPadrao,
       [](TMetodo m, const std::string& a) { return RespostaEm(NomesDe(m).Operacao, {"return", "outputXML"}, a); },
       NsXML, {}},
      {"SystemPro", "2.01", {tmRecepcionarSincrono, tmGerar, tmConsultarNFSePorFaixa, tmCancelarNFSe, tmSubstituirNFSe},
       true, false, [](bool p) { return " xmlns:ns2=\"" + Ambiente(kNameSpace, p) + "\""; },
       [](TMetodo, bool) { return std::string(); },
       [](TMetodo m, const std::string& cab, const std::string& msg) {
         // The range query and the cancellation go escaped; the synchronous lot, the generation
         // and the substitution go in CDATA. Header and message are treated alike within one
         // request.
         const bool escapado = m == tmConsultarNFSePorFaixa || m == tmCancelarNFSe;
         // Two operations go by names of their own: the synchronous lot is EnviarLoteRpsSincrono,
         // and the range query is ConsultarNfseFaixa, without "Por".
         std::string e = m == tmRecepcionarSincrono     ? std::string("EnviarLoteRpsSincrono")
                         : m == tmConsultarNFSePorFaixa ? std::string("ConsultarNfseFaixa")
                                                        : NomesDe(m).Operacao;
         return CabecalhoEDados("ns2:" + e, escapado ? Esc(cab) : CData(cab), escapado ? Esc(msg) : CData(msg));
       },
       RespostaPadrao,
       [](TMetodo m, const std::string& a) { return RespostaEm(NomesDe(m).Operacao, {"return"}, a); }, NsABRASF,
       {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe,
        &TConfigAssinar::RpsSubstituirNFSe}},
      {"SysISS", "2.02", kDez, true, true, [](bool) { return std::string(" xmlns:ws=\"ws\""); },
       [](TMetodo m, bool) { return "wsaction/AWS." + Maiusculas(NomeSysISS(m)); },
       [](TMetodo m, const std::string&, const std::string& msg) {
         // For the asynchronous lot this gives ws:ws.ENVIARLOTERPS around ws:Enviarloterpsin, with
         // capitals in the outer name only. No header is sent.
         const std::string op = NomeSysISS(m);
         return Elem("ws:ws." + Maiusculas(op), Elem("ws:" + op + "in", Esc(msg)));
       },
       RespostaPadrao,
       [](TMetodo m, const std::string& a) {
         // Built by hand because RespostaEm takes fixed inner names, while here the output element
         // contains the operation's name, as in ws:Enviarloterpsout.
         const std::string op = NomeSysISS(m);
         return "<ws:ws." + Maiusculas(op) + "Response xmlns:ws=\"ws\"><ws:" + op + "out>" + Esc(a) + "</ws:" + op +
                "out></ws:ws." + Maiusculas(op) + "Response>";
       },
       NsABRASF, {&TConfigAssinar::LoteRps}},
  };
  return f;
}

// XMLNameSpace is set for all families, even those whose messages stay in the ABRASF namespace;
// for them the message test shows that it is not used there.
OpcoesCenario Opcoes(const Familia& f, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = f.Provedor;
  o.Versao = f.Versao;
  o.Producao = Producao;
  o.NameSpace = f.NameSpace;
  o.XMLNameSpace = kXMLNameSpace;
  return o;
}

bool Oferece(const Familia& f, TMetodo m) {
  return std::find(f.Oferecidos.begin(), f.Oferecidos.end(), m) != f.Oferecidos.end();
}

// The request's root as built (the message of nfseDadosMsg, param, Body, ...).
std::string Raiz(const std::string& Xml) {
  // Skips the opening bracket and stops at the first space or closing bracket: in "<GerarNfseEnvio
  // xmlns=..." the space is at 15, so 14 characters are taken from position 1. The text must start
  // with the root itself, as an XML declaration would give "?xml".
  const size_t fim = Xml.find_first_of(" >");
  return Xml.substr(1, fim - 1);
}

}  // namespace

TEST(WrapperProprioABRASFv2, EveryOperationInBothEnvironments) {
  for (const Familia& f : Familias()) {
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        // The operations passed over here are the ones that OperationsLeftOutSendNothing goes
        // through.
        if (!Oferece(f, op.Metodo)) continue;
        SCOPED_TRACE(std::string(f.Provedor) + " " + op.Nome + (producao ? " producao" : " homologacao"));
        Cenario s(Opcoes(f, producao));
        // The answer has to be prepared before the operation runs. It is an error on purpose, so
        // its code can be recognised at the end.
        s.Responder(f.RespostaServico(op.Metodo, RespostaComErro(f.Resposta(op.Metodo), "E160", "Teste")));
        op.Executar(s);
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);

        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(req.MimeType, "text/xml");
        EXPECT_EQ(req.Header("SOAPAction"), f.Acao(op.Metodo, producao));
        EXPECT_EQ(InicioEnvelope(req.Body),
                  "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"" +
                      f.Declaracoes(producao) + ">");
        EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);
        EXPECT_EQ(s.c.SSL().UseCertificateHTTP, f.Certificado);
        // The signing switches: what the family signs, and nothing else.
        const TConfigAssinar& assinar = s.c.Provider()->ConfigAssinar();
        // All nine switches are compared, not only those a family lists. Four of them
        // (SubstituirNFSe and the three queries) are in no row and must therefore be off for every
        // family.
        for (bool TConfigAssinar::*a :
             {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
              &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe,
              &TConfigAssinar::ConsultarLote, &TConfigAssinar::ConsultarNFSeRps,
              &TConfigAssinar::ConsultarNFSePorFaixa})
          EXPECT_EQ(assinar.*a, std::find(f.Assinados.begin(), f.Assinados.end(), a) != f.Assinados.end());

        const TNFSeWebserviceResponse& r = op.Resposta(s);
        const std::string& cab = s.c.Provider()->ConfigMsgDados().DadosCabecalho;
        // The expected body is made from the provider's own header and the message it really
        // built, so this line checks only how they are wrapped: prefixes, element names, and
        // escaping or CDATA. The message itself is checked below by its root and namespace.
        EXPECT_EQ(CorpoSoap(req.Body), f.Corpo(op.Metodo, cab, r.ArquivoEnvio));
        // The message built is the ABRASF request of the operation, in the family's namespace.
        EXPECT_EQ(Raiz(r.ArquivoEnvio), op.Envio);
        EXPECT_NE(r.ArquivoEnvio.find(" xmlns=\"" + f.NameSpaceMensagens(producao) + "\""), std::string::npos)
            << r.ArquivoEnvio;

        // The canned answer reached the base reading through the clean-up and the walk.
        EXPECT_FALSE(r.Sucesso);
        // Must stop the test when the list is empty, because front() on an empty vector is
        // undefined.
        ASSERT_GT(r.Erros().Count(), 0);
        EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste", ""}));
      }
    }
  }
}

// What a family does not offer fails in its client: X999 with the operation's caption,
// and nothing is sent.
TEST(WrapperProprioABRASFv2, OperationsLeftOutSendNothing) {
  for (const Familia& f : Familias()) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      if (Oferece(f, op.Metodo)) continue;
      SCOPED_TRACE(std::string(f.Provedor) + " " + op.Nome);
      Cenario s(Opcoes(f));
      op.Executar(s);
      // For tmGerar the text is "Serviço Gerar NFSe não implementado para este provedor.". The
      // whole list is compared, so no further error may come with it.
      EXPECT_EQ(Itens(op.Resposta(s).Erros()),
                (std::vector<Item>{{"X999",
                                    "Serviço " + NomesDe(op.Metodo).Caption +
                                        " não implementado para este provedor.",
                                    ""}}));
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
}

// An L000 message is an alert: the lot is received, its protocol read.
TEST(WrapperProprioABRASFv2, L000MessageIsAnAlert) {
  const std::string alerta =
      "<ListaMensagemRetorno><MensagemRetorno><Codigo>L000</Codigo><Mensagem>Lote recebido</Mensagem>"
      "</MensagemRetorno></ListaMensagemRetorno>";
  for (const Familia& f : Familias()) {
    SCOPED_TRACE(f.Provedor);
    Cenario s(Opcoes(f));
    s.NovaNota("10");
    // Siam and SystemPro offer no asynchronous lot, so their alert is tested on the synchronous
    // one. The answer element, the service's wrapper and the send mode must all follow the same
    // choice.
    const TMetodo m = f.LoteAssincrono ? tmRecepcionar : tmRecepcionarSincrono;
    // The synchronous answer also lists invoice 321 for RPS 10, the number given to the note
    // above. The asynchronous one carries only the protocol.
    const std::string lista = f.LoteAssincrono ? std::string()
                                               : "<ListaNfse>" + testsupport::CompNfseTeste("321", "10", 2, "", false) +
                                                     "</ListaNfse>";
    s.Responder(f.RespostaServico(m, "<" + f.Resposta(m) + " xmlns=\"" + kNsABRASF +
                                         "\"><NumeroLote>1</NumeroLote><DataRecebimento>2024-03-15T10:31:00"
                                         "</DataRecebimento><Protocolo>P-77</Protocolo>" +
                                         lista + alerta + "</" + f.Resposta(m) + ">"));
    s.c.Emitir("1", f.LoteAssincrono ? meLoteAssincrono : meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    // The NFS-e listed states no net amount: computed, and told.
    std::vector<Item> alertas{{"L000", "Lote recebido", ""}};
    if (!f.LoteAssincrono)
      alertas.push_back({"", "Valor calculado em ValorLiquidoNfse da NFS-e 321: 80,00 (serviços menos retenções e descontos)",
                         ""});
    // The order counts as well: the service's L000 comes first, then the notice about the computed
    // amount, which has no code.
    EXPECT_EQ(Itens(r.Alertas()), alertas);
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Protocolo, "P-77");
    // After an asynchronous lot there is no invoice yet, so the number must stay empty.
    EXPECT_EQ(r.NumeroNota, f.LoteAssincrono ? "" : "321");
  }
}

// An issued NFS-e in the synchronous lot's answer is read and saved as received.
TEST(WrapperProprioABRASFv2, IssuedInvoiceIsReadAndSavedAsReceived) {
  for (const Familia& f : Familias()) {
    // Leaves out NotaInteligente, the one family in the table without the synchronous lot.
    if (!Oferece(f, tmRecepcionarSincrono)) continue;
    SCOPED_TRACE(f.Provedor);
    ConferirRespostaIntacta(Opcoes(f), {[&f](const std::string& abrasf, const auto& assinar) {
                              // The order of the calls matters: assinar works on the plain ABRASF
                              // answer, and only its result is escaped and wrapped in the family's
                              // elements. The reference to f stays valid because the table lives
                              // until the program ends.
                              return EnvelopeResposta(f.RespostaServico(tmRecepcionarSincrono, assinar(abrasf)));
                            }});
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
