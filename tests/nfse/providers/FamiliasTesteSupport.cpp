#include "FamiliasTesteSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "TestCerts.hpp"
#include "TestRespostas.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {

// Settings go in before SetCodigoMunicipio, and the provider is touched only after it. The
// catalogue, the environment and the certificate are therefore in place when the municipality is
// chosen. Keep that order when adding options.
Cenario::Cenario(const OpcoesCenario& o) {
  TConfiguracoesNFSe& cfg = c.Configuracoes();
  cfg.Arquivos().SetPathSalvar(dir.str());
  cfg.Arquivos().SetPathSchemas(dir.str());
  // These savings start switched off, so a plain scenario does not ask for files. A test that
  // needs them turns saving on after construction, as ConferirRespostaIntacta does with
  // Arquivos().Salvar.
  cfg.Geral().Salvar = false;
  cfg.WebServices().Salvar = false;
  cfg.Geral().ConsultaLoteAposEnvio = false;
  cfg.Geral().ConsultaAposCancelar = false;
  cfg.Geral().Assinaturas = o.Assinaturas;
  cfg.WebServices().Ambiente = o.Producao ? taProducao : taHomologacao;
  TEmitenteConfNFSe& e = cfg.Geral().Emitente();
  e.CNPJ = "11222333000181";
  e.InscMun = "12345";
  e.RazSocial = "EMPRESA TESTE";
  e.WSUser = o.WSUser;
  e.WSSenha = o.WSSenha;
  e.WSChaveAcesso = o.WSChaveAcesso;
  e.WSChaveAutoriz = o.WSChaveAutoriz;
  e.WSFraseSecr = o.WSFraseSecr;

  // The catalogue is given as INI-style lines, and the section header with the municipality code
  // must come first because the keys after it belong to it. An empty option adds no line, so a
  // test can exercise a missing key simply by leaving the option unset.
  std::vector<std::string> catalogo = {"[" + std::to_string(kMunicipioTeste) + "]", "Nome=Cidade Teste", "UF=SP",
                                       "Provedor=" + o.Provedor};
  if (!o.Versao.empty()) catalogo.push_back("Versao=" + o.Versao);
  // Both environments get an address whatever o.Producao says, and the two differ, so a test can
  // tell which one a request went to.
  if (o.ComEnderecos) {
    catalogo.push_back(std::string("ProRecepcionar=") + kURLProducao);
    catalogo.push_back(std::string("HomRecepcionar=") + kURLHomologacao);
  }
  if (!o.Params.empty()) catalogo.push_back("Params=" + o.Params);
  // In each pair the first value is for production and the second for homologation. For example,
  // NameSpace = {"a", ""} adds only "ProNameSpace=a", leaving the homologation key absent.
  for (const auto& [chave, valores] : {std::pair{"NameSpace", o.NameSpace}, std::pair{"XMLNameSpace", o.XMLNameSpace},
                                       std::pair{"SoapAction", o.SoapAction}}) {
    if (!valores.first.empty()) catalogo.push_back(std::string("Pro") + chave + "=" + valores.first);
    if (!valores.second.empty()) catalogo.push_back(std::string("Hom") + chave + "=" + valores.second);
  }
  // The free lines go last and still fall in the municipality's section, unless one of them opens
  // a section of its own. From there on, lines belong to that new section.
  catalogo.insert(catalogo.end(), o.Catalogo.begin(), o.Catalogo.end());
  cfg.WebServices().Params = catalogo;

  if (o.CertificadoReal) {
    testsupport::TestCertOptions co;
    // The CA has to exist before the certificate is made, since MakeTestCert receives its key and
    // certificate paths through the options. Without a CA those two paths keep their defaults.
    if (o.CertificadoDeCA) {
      CA = testsupport::MakeTestCA(dir.path(), "ca");
      co.CAKeyFile = CA.KeyFile.string();
      co.CACertFile = CA.CertFile.string();
    }
    const testsupport::TestCert cert = testsupport::MakeTestCert(dir.path(), "empresa", co);
    cfg.Geral().SetSSLLib(libOpenSSL);
    cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
    cfg.Certificados().SetArquivoPFX(cert.PfxFile.string());
    // The password comes from the same options object that MakeTestCert used, so the PFX and the
    // configuration cannot disagree.
    cfg.Certificados().SetSenha(co.Password);
  } else {
    // Marks the signed element instead of signing.
    c.SetOnAntesDeAssinar([this](std::string& xml, const std::string& doc, const std::string& inf,
                                 const std::string&, const std::string&, const std::string&) {
      // Each call is recorded as "document|signed element", in call order, so a test can check
      // what was to be signed. The callback captures this, so the Cenario must stay at the same
      // address while the component can still call it.
      Assinados.push_back(doc + "|" + inf);
      // The last closing tag is the root's, so the mark becomes the root's last child:
      // <A><B></B></A> turns into <A><B></B><Signature/></A>. Text without a closing tag is left
      // as it is.
      const size_t fim = xml.rfind("</");
      if (fim != std::string::npos) xml.insert(fim, "<Signature/>");
    });
  }
  cfg.Geral().SetCodigoMunicipio(kMunicipioTeste);
  // The official schemas are not part of the project; the requests are checked here.
  if (c.Provider()) c.Provider()->ConfigSchemas().Validar = false;
  // http only holds the address of the object Instalar returns by reference; Responder and
  // ResponderTexto go through it, so they can be used only once construction has reached this
  // point.
  http = &TDFeHttpTeste::Instalar(c.SSL());
}

// Adds a filled note to the component's list and returns a reference to that same note, so a test
// can change single fields before sending. Each call adds another note, even with a repeated
// number.
TNFSe& Cenario::NovaNota(const std::string& Numero) {
  TNFSe& n = c.NotasFiscais().New()->NFSe();
  n.IdentificacaoRps.Numero = Numero;
  n.IdentificacaoRps.Serie = "A";
  n.IdentificacaoRps.Tipo = trRPS;
  n.DataEmissao = EncodeDateTime(2024, 3, 15, 10, 30, 0);
  n.Competencia = EncodeDate(2024, 3, 15);
  n.StatusRps = srNormal;
  n.OptanteSimplesNacional = snNao;
  // The same CNPJ as the issuer's in the constructor, here with punctuation: 11.222.333/0001-81
  // against 11222333000181. Change both together, and keep the registration 12345 equal too.
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11.222.333/0001-81";
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12345";
  n.Servico.Valores.ValorServicos = 100;
  n.Servico.Valores.BaseCalculo = 100;
  n.Servico.Valores.Aliquota = 5;
  n.Servico.Valores.IssRetido = stNormal;
  n.Servico.ItemListaServico = "1.01";
  n.Servico.Discriminacao = "Corte de cabelo";
  n.Servico.CodigoMunicipio = std::to_string(kMunicipioTeste);
  n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678909";
  n.Tomador.RazaoSocial = "CLIENTE TESTE";
  n.Tomador.Endereco.Endereco = "RUA A";
  n.Tomador.Endereco.Numero = "1";
  n.Tomador.Endereco.Bairro = "CENTRO";
  n.Tomador.Endereco.CodigoMunicipio = std::to_string(kMunicipioTeste);
  n.Tomador.Endereco.UF = "SP";
  n.Tomador.Endereco.CEP = "01001000";
  return n;
}

// Corpo is placed in the envelope as it is, with no escaping, so the caller must pass well-formed
// XML or text already escaped or wrapped in CDATA.
std::string EnvelopeResposta(const std::string& Corpo) {
  return std::string("<soapenv:Envelope xmlns:soapenv=\"") + CSoap11EnvelopeNS + "\"><soapenv:Body>" + Corpo +
         "</soapenv:Body></soapenv:Envelope>";
}

void Cenario::Responder(const std::string& Corpo) { http->Responder(200, EnvelopeResposta(Corpo)); }

// Sends the text with no envelope around it, for callers that have already built the whole HTTP
// answer. Passing such an answer to Responder would wrap it twice.
void Cenario::ResponderTexto(const std::string& Texto) { http->Responder(200, Texto); }

// Checks that a signed NFS-e taken out of a provider's answer is saved with its signature still
// valid. The skip returns from this function only, so the calling test goes on after it. A failed
// ASSERT likewise ends the function, and the remaining prefix is not tried.
void ConferirRespostaIntacta(const OpcoesCenario& AOpcoes, const TRespostaFamilia& AResposta) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  for (const std::string P : {"", "ns2:"}) {
    SCOPED_TRACE(P.empty() ? "default namespace on the answer's root" : "prefixed answer");
    // A new scenario for each prefix keeps the notes, the queued answer and the saved files of one
    // pass out of the other.
    Cenario s(AOpcoes);
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
    s.NovaNota("10");
    // The reference is taken before sending and read afterwards, so the checks below require the
    // answer to fill this very note. The answer carries RPS 10, the number given to the note,
    // along with the new NFS-e number 321.
    TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    // With an empty P the root opens as <EnviarLoteRpsSincronoResposta xmlns="...">; with "ns2:"
    // it opens as <ns2:EnviarLoteRpsSincronoResposta xmlns:ns2="...">. Either way the namespace is
    // declared on the root alone, not on the NFS-e inside.
    const std::string abrasf = "<" + P + "EnviarLoteRpsSincronoResposta xmlns" + (P.empty() ? "" : ":ns2") + "=\"" +
                               ns + "\"><" + P + "Protocolo>P-9</" + P + "Protocolo><" + P + "ListaNfse>" +
                               testsupport::CompNfseTeste("321", "10", 2, P) + "</" + P + "ListaNfse></" + P +
                               "EnviarLoteRpsSincronoResposta>";
    // The signing step is handed over as a function, so each provider family decides at which
    // point of its wrapping the document gets signed. The lambda captures by reference and is used
    // within this pass, while the certificate still exists.
    s.ResponderTexto(AResposta.RespostaHttp(
        abrasf, [&](const std::string& x) { return testsupport::AssinarComXmlsec1(x, prefeitura); }));
    s.c.Emitir("1", meLoteSincrono, false);

    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(nota.NFSe().Numero, "321");
    EXPECT_EQ(nota.NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
    ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
    const std::string salvo = testsupport::ReadFile(nota.NomeArq);
    // Once cut out of the answer, the element no longer has the root above it, so the declaration
    // must be repeated on CompNfse itself. Without it the saved element would change namespace, or
    // use an undeclared prefix, and its signature could not verify.
    EXPECT_NE(salvo.find("<" + P + "CompNfse xmlns" + (P.empty() ? "" : ":ns2") + "=\"" + ns + "\""),
              std::string::npos)
        << salvo;
    EXPECT_EQ(testsupport::ContarAssinaturas(nota.NomeArq), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
  }
}

// Checks a page of 60 notes carried inside a provider's own wrapping: that each note is read, that
// its XML is right, and whether the notes share the answer's text instead of copying it. ACorpo
// wraps the document and ALidaNaResposta says whether sharing is expected.
void ConferirPaginaPortada(const OpcoesCenario& AOpcoes, const std::string& ARaiz,
                           const std::function<std::string(const std::string& Documento)>& ACorpo,
                           bool ALidaNaResposta) {
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  std::vector<std::string> comps;
  std::string lista;
  for (int i = 0; i < 60; ++i) {
    // Numbers run from 500 to 559 and RPS from 1 to 60, matching the range asked for below. Each
    // piece is kept apart as well as joined, to compare with the note at the same index later.
    comps.push_back(testsupport::CompNfseTeste(std::to_string(500 + i), std::to_string(i + 1), 2, "", false));
    lista += comps.back();
  }
  Cenario s(AOpcoes);
  s.Responder(ACorpo("<" + ARaiz + " xmlns=\"" + ns + "\"><ListaNfse>" + lista + "</ListaNfse></" + ARaiz + ">"));
  s.c.ConsultarNFSePorFaixa("500", "559");
  const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  // An ASSERT, because the loop below indexes 60 notes and must not run on a shorter list.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 60);
  // Each NFS-e holds the answer while its text is only its part of it.
  EXPECT_EQ(r.EnvelopeRetorno.Compartilhado().use_count() > s.c.NotasFiscais().Count(), ALidaNaResposta);
  // So does the carried document the response keeps as its answer, until read as a text.
  EXPECT_NE(r.ArquivoRetorno.Trecho(), nullptr);
  // Must stay after the Trecho check, since asking for the text ends the state that check looks
  // at. The expected text is the plain document, with neither the wrapping nor any CDATA or
  // escaping left.
  EXPECT_EQ(r.ArquivoRetorno.Texto(), "<" + ARaiz + " xmlns=\"" + ns + "\"><ListaNfse>" + lista + "</ListaNfse></" + ARaiz + ">");
  for (int i = 0; i < 60; ++i) {
    const TNotaFiscal& nota = *s.c.NotasFiscais().Items(i);
    EXPECT_EQ(nota.NFSe().Numero, std::to_string(500 + i));
    EXPECT_EQ(nota.NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
    // "<CompNfse" is 9 characters long, so substr(9) is the rest of the element from just after
    // its name. The expected XML is therefore the element as sent, with the root's namespace added
    // to its opening tag.
    EXPECT_EQ(nota.XmlNfseArmazenado(), "<CompNfse xmlns=\"" + ns + "\"" + comps[static_cast<size_t>(i)].substr(9)) << i;
  }
}

std::vector<TPaginaPorFaixa> PaginasPorFaixa() {
  const auto Opcoes = [](const char* AProvedor, const char* AVersao) {
    OpcoesCenario o;
    o.Provedor = AProvedor;
    o.Versao = AVersao;
    return o;
  };
  const auto Coplan = [](const std::string& AConteudo) {
    return "<trib:nfse_web_service.CONSULTARNFSEFAIXAResponse xmlns:trib=\"Tributario\">"
           "<trib:Consultarnfseporfaixaresponse><outputXML>" +
           AConteudo + "</outputXML></trib:Consultarnfseporfaixaresponse></trib:nfse_web_service.CONSULTARNFSEFAIXAResponse>";
  };
  const auto Saatri = [](const std::string& AConteudo) {
    return "<ConsultarNfsePorFaixaResponse xmlns=\"http://nfse.abrasf.org.br\"><outputXML>" + AConteudo +
           "</outputXML></ConsultarNfsePorFaixaResponse>";
  };
  // The text must not contain "]]>", which would close the section early.
  const auto CData = [](const std::string& d) { return "<![CDATA[" + d + "]]>"; };
  // The flag is true where the document travels as text, in CDATA or escaped, and false where it
  // is nested as real elements. The lambdas capture by copy because they outlive this call;
  // capturing Coplan, Saatri or CData by reference would leave them dangling.
  return {
      {"FIORILLI", Opcoes("Fiorilli", "2.00"), "ConsultarNfseFaixaResposta", false,
       [](const std::string& d) {
         return "<ns2:consultarNfsePorFaixaResponse xmlns:ns2=\"http://ws.issweb.fiorilli.com.br/\">" + d +
                "</ns2:consultarNfsePorFaixaResponse>";
       }},
      {"COPLAN, CDATA", Opcoes("Coplan", "2.01"), "ConsultarNfseFaixaResposta", true,
       [=](const std::string& d) { return Coplan(CData(d)); }},
      {"COPLAN, escaped", Opcoes("Coplan", "2.01"), "ConsultarNfseFaixaResposta", true,
       [=](const std::string& d) { return Coplan(EscaparTextoXml(d)); }},
      {"SAATRI, CDATA", Opcoes("Saatri", "2.03"), "ConsultarNfsePorFaixaResposta", true,
       [=](const std::string& d) { return Saatri(CData(d)); }},
      {"SAATRI, escaped", Opcoes("Saatri", "2.03"), "ConsultarNfsePorFaixaResposta", true,
       [=](const std::string& d) { return Saatri(EscaparTextoXml(d)); }},
  };
}

// Returns what lies between the first opening Body tag and the last closing one. Only the exact
// soapenv tags without attributes match; any other form gives an empty string, the same result as
// an empty body.
std::string CorpoSoap(const std::string& Envelope) {
  const std::string abre = "<soapenv:Body>", fecha = "</soapenv:Body>";
  const size_t i = Envelope.find(abre), f = Envelope.rfind(fecha);
  if (i == std::string::npos || f == std::string::npos || f < i) return {};
  // The length cannot go negative: the opening tag has a single '<', so a closing tag found after
  // its start can begin only past its end.
  return Envelope.substr(i + abre.size(), f - i - abre.size());
}

// Returns the text up to and including the first '>', such as <a x="1"> for <a x="1"><b/>. With no
// '>' at all, npos + 1 wraps to 0 and the result is empty.
std::string InicioEnvelope(const std::string& Envelope) { return Envelope.substr(0, Envelope.find('>') + 1); }

// None of the arguments is escaped, so a message containing & or < must come already escaped.
std::string RespostaComErro(const std::string& Elemento, const std::string& Codigo, const std::string& Mensagem) {
  return "<" + Elemento + " xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><ListaMensagemRetorno><MensagemRetorno>"
         "<Codigo>" + Codigo + "</Codigo><Mensagem>" + Mensagem + "</Mensagem></MensagemRetorno>"
         "</ListaMensagemRetorno></" + Elemento + ">";
}

// Looks through subfolders too and compares only the file name, case included. The order is
// whatever the file system gives, so sort before comparing lists. A missing folder throws.
std::vector<std::filesystem::path> ArquivosTerminadosEm(const std::filesystem::path& Pasta, const std::string& Sufixo) {
  std::vector<std::filesystem::path> r;
  for (const auto& e : std::filesystem::recursive_directory_iterator(Pasta))
    if (e.is_regular_file() && e.path().filename().string().ends_with(Sufixo)) r.push_back(e.path());
  return r;
}

std::vector<Item> Itens(const TNFSeEventoCollection& l) {
  std::vector<Item> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back({l.Items(i).Codigo, l.Items(i).Descricao, l.Items(i).Correcao});
  return v;
}

// Returns the response's alerts without those that merely repeat an alert already held by one of
// the component's notes. The notes keep theirs as one text with CRLF between lines, so it is split
// first.
std::vector<Item> AlertasDoServico(const TNFSeWebserviceResponse& r, TVexaNFSeX& c) {
  std::vector<std::string> daEscrita;
  for (int i = 0; i < c.NotasFiscais().Count(); ++i) {
    const std::string& alertas = c.NotasFiscais().Items(i)->Alertas;
    for (size_t ini = 0; ini < alertas.size();) {
      // min turns npos into the text's end, so a last line with no CRLF is still taken. For
      // "A\r\nB": fim is 1 and gives "A", then ini is 3, fim is 4 and gives "B", and ini becomes
      // 6, which ends the loop.
      const size_t fim = std::min(alertas.find("\r\n", ini), alertas.size());
      daEscrita.push_back(alertas.substr(ini, fim - ini));
      ini = fim + 2;
    }
  }
  std::vector<Item> v;
  // An alert with a code is kept even if its description equals a note's line; only those without
  // a code can be dropped.
  for (const Item& i : Itens(r.Alertas()))
    if (!i.Codigo.empty() || std::find(daEscrita.begin(), daEscrita.end(), i.Descricao) == daEscrita.end())
      v.push_back(i);
  return v;
}

// googletest finds this by argument-dependent lookup and uses it to show an Item in failure
// messages. It has to stay in the namespace of Item.
void PrintTo(const Item& i, std::ostream* os) {
  *os << "{" << i.Codigo << ", " << i.Descricao << ", " << i.Correcao << "}";
}

namespace {
// The correction names the municipality's section ASecao and the provider's; an address of
// the national standard only the provider's section, where the national route reads it.
std::string CorrecaoCatalogo(const std::string& ALinha, const std::string& ASecao, const std::string& AProvedor,
                             bool AEndereco = false) {
  if (AEndereco && AProvedor == "PadraoNacional")
    return "Acrescente a linha \"" + ALinha +
           "\" à seção [PadraoNacional] (todos os municípios do provedor) do catálogo de municípios da instalação "
           "(VexaNFSeXServicos.ini).";
  // ALinha goes between quotes here, so callers pass it without the outer ones. An empty provider
  // leaves just the municipality's section in the advice.
  std::string r = "Acrescente a linha \"" + ALinha + "\" à seção " + ASecao;
  if (!AProvedor.empty()) r += " ou à seção [" + AProvedor + "] (todos os municípios do provedor)";
  return r + " do catálogo de municípios da instalação (VexaNFSeXServicos.ini).";
}
}  // namespace

// Builds the error expected when a catalogue key is missing. AChave comes with its environment
// prefix, "Pro" or "Hom", which substr(3) removes: "HomSoapAction" gives "SoapAction". A key
// shorter than three characters throws.
Item FaltaChave(const std::string& AProvedor, const std::string& AChave, const std::string& ASecao) {
  const std::string valor = AChave.substr(3);
  const auto& enderecos = CamposEnderecoWebservice();
  const bool endereco = std::any_of(enderecos.begin(), enderecos.end(), [&](const auto& c) { return valor == c.Nome; });
  const std::string exemplo = valor == "NameSpace"      ? "<namespace do serviço>"
                              : valor == "XMLNameSpace" ? "<namespace das mensagens>"
                              : valor == "SoapAction"   ? "<SOAPAction, ou seu início>"
                              : endereco                ? "<endereço da operação>"
                                                        : "<valor>";
  // LinkURL is named apart so that it follows the address rule for the section even if the address
  // table does not list it.
  return {"X999",
          "Não informado o " + valor + " do provedor " + AProvedor + " no catálogo de municípios (chave " + AChave +
              "), favor entrar em contato com a Prefeitura ou Provedor.",
          CorrecaoCatalogo(AChave + "=" + exemplo, ASecao, AProvedor, endereco || valor == "LinkURL")};
}

Item FaltaEndereco(const std::string& AProvedor, bool AProducao, const std::string& AOperacao,
                   const std::string& ASecao) {
  const std::string prefixo = AProducao ? "Pro" : "Hom";
  std::string linha = prefixo + "Recepcionar=<endereço do serviço>";
  std::string chaves = prefixo + "Recepcionar";
  if (!AOperacao.empty()) {
    // The inner quotes close the first line and open the second, since CorrecaoCatalogo adds the
    // outer pair. For production and GerarNFSe the message reads "ProRecepcionar=<endereço do
    // serviço>" (todas as operações) ou "ProGerarNFSe=<endereço da operação>".
    linha += "\" (todas as operações) ou \"" + prefixo + AOperacao + "=<endereço da operação>";
    chaves += " ou " + prefixo + AOperacao;
  }
  return {"X999",
          std::string("Não informado a URL de ") + (AProducao ? "Produção" : "Homologação") + " do provedor " +
              AProvedor + " no catálogo de municípios (chave " + chaves +
              "), favor entrar em contato com a Prefeitura ou Provedor.",
          CorrecaoCatalogo(linha, ASecao, AProvedor, true)};
}

// Gives the catalogue key of an operation, without the environment prefix. tmRecepcionar falls to
// the default, and an empty name passed to FaltaEndereco makes the message mention the general
// Recepcionar key alone.
std::string ChaveEndereco(TMetodo AMetodo) {
  switch (AMetodo) {
    case tmConsultarSituacao: return "ConsultarSituacao";
    case tmConsultarLote: return "ConsultarLote";
    case tmConsultarNFSePorRps: return "ConsultarNFSeRps";
    case tmConsultarNFSe: return "ConsultarNFSe";
    case tmConsultarNFSePorFaixa: return "ConsultarNFSePorFaixa";
    case tmConsultarNFSeServicoPrestado: return "ConsultarNFSeServicoPrestado";
    case tmConsultarNFSeServicoTomado: return "ConsultarNFSeServicoTomado";
    case tmCancelarNFSe: return "CancelarNFSe";
    case tmGerar: return "GerarNFSe";
    case tmRecepcionarSincrono: return "RecepcionarSincrono";
    case tmSubstituirNFSe: return "SubstituirNFSe";
    default: return "";
  }
}

Item FaltaParametro(const std::string& AProvedor, const std::string& AParametro, const std::string& ADescricao) {
  const std::string nome = AParametro + (ADescricao.empty() ? "" : " (" + ADescricao + ")");
  // The provider goes to CorrecaoCatalogo as an empty string, so the advice names only the
  // scenario's section although the message itself names the provider.
  return {"X999",
          "Não informado o " + nome + " do provedor " + AProvedor +
              " no catálogo de municípios (chave Params), favor entrar em contato com a Prefeitura ou Provedor.",
          CorrecaoCatalogo("Params=" + AParametro + ":<valor>", kSecaoCenario, "") + " Se a seção já tem Params, junte " +
              AParametro + ":<valor> a eles com \"|\"."};
}

// The caller must have queued an answer with a single NFS-e numbered 321, turned on saving and run
// the operation. ATrechos are pieces the saved file must contain word for word. A failed ASSERT
// returns from here only, so the test goes on.
void ConferirNFSeRecebida(Cenario& s, const TNFSeWebserviceResponse& r, const std::vector<std::string>& ATrechos) {
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << r.ArquivoRetorno;
  EXPECT_EQ(r.NumeroNota, "321");
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Numero, "321");
  EXPECT_EQ(nota.NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
  ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
  const std::string salvo = testsupport::ReadFile(nota.NomeArq);
  for (const std::string& t : ATrechos) EXPECT_NE(salvo.find(t), std::string::npos) << t << "\n" << salvo;
  EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
}

// Comparing this list with an empty one, rather than checking a count, makes a failure show which
// codes came.
std::vector<std::string> CodigosErro(const TNFSeWebserviceResponse& r) {
  std::vector<std::string> v;
  for (int i = 0; i < r.Erros().Count(); ++i) v.push_back(r.Erros().Items(i).Codigo);
  return v;
}

// No saved file may contain a secret, and the files holding the masked text are counted. An empty
// folder passes unnoticed, so the caller should check Total. Empty strings are found in any text:
// an empty secret would fail on each file, and an empty AMascarado would count them all.
ArquivosSalvos ConferirArquivosSalvos(const std::filesystem::path& APasta, const std::vector<std::string>& ASegredos,
                                      const std::string& AMascarado) {
  ArquivosSalvos r;
  for (const auto& f : std::filesystem::recursive_directory_iterator(APasta)) {
    if (!f.is_regular_file()) continue;
    ++r.Total;
    const std::string texto = testsupport::ReadFile(f.path());
    for (const std::string& segredo : ASegredos) EXPECT_EQ(texto.find(segredo), std::string::npos) << f.path();
    if (texto.find(AMascarado) != std::string::npos) ++r.Mascarados;
  }
  return r;
}

// Caminho starts below the root, which is not named; an empty path gives the root's own content. A
// step that is not found leaves the pointer null for the rest of the loop, and "<ausente>" then
// tells a missing element from an empty one.
std::string TextoEm(const std::string& Xml, const std::vector<std::string>& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(Xml);
  const TVexaXmlNode* no = d.Root();
  for (const std::string& nome : Caminho) no = no ? no->Childrens().FindAnyNs(nome) : nullptr;
  return no ? no->Content() : std::string("<ausente>");
}

// Each row holds a label, the method, the request's element name, the call that runs it and the
// accessor of its response. Rows that send an RPS add their own note, so running two of them on
// one Cenario leaves two notes. The table is built once, so references to rows stay valid.
const std::vector<OperacaoComponente>& OperacoesABRASFv2() {
  static const std::vector<OperacaoComponente> ops = {
      {"lote assincrono", tmRecepcionar, "EnviarLoteRpsEnvio",
       [](Cenario& s) {
         s.NovaNota();
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"lote sincrono", tmRecepcionarSincrono, "EnviarLoteRpsSincronoEnvio",
       [](Cenario& s) {
         s.NovaNota();
         s.c.Emitir("1", meLoteSincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"unitario", tmGerar, "GerarNfseEnvio",
       [](Cenario& s) {
         s.NovaNota();
         s.c.Emitir("1", meUnitario, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"consulta lote", tmConsultarLote, "ConsultarLoteRpsEnvio", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaLoteRps(); }},
      {"consulta por rps", tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"consulta faixa", tmConsultarNFSePorFaixa, "ConsultarNfseFaixaEnvio",
       [](Cenario& s) { s.c.ConsultarNFSePorFaixa("1", "5"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"servico prestado", tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoEnvio",
       [](Cenario& s) { s.c.ConsultarNFSeServicoPrestadoPorNumero("7"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"servico tomado", tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomadoEnvio",
       [](Cenario& s) { s.c.ConsultarNFSeServicoTomadoPorNumero("7"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"cancelamento", tmCancelarNFSe, "CancelarNfseEnvio",
       [](Cenario& s) {
         TInfCancelamento inf;
         inf.NumeroNFSe = "7";
         inf.CodCancelamento = "1";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
      {"substituicao", tmSubstituirNFSe, "SubstituirNfseEnvio",
       [](Cenario& s) {
         s.NovaNota();
         s.c.SubstituirNFSe("7", "", "1", "Erro de digitacao", "1", "");
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().SubstituiNFSe(); }},
  };
  return ops;
}

// Takes over the version 2 rows that also apply here and adds the two queries that table lacks.
// The rows are copies, so a row's address differs between the tables; compare Metodo instead. A
// change to a shared row in version 2 reaches this table too.
const std::vector<OperacaoComponente>& OperacoesABRASFv1() {
  static const std::vector<OperacaoComponente> ops = [] {
    std::vector<OperacaoComponente> r;
    for (const OperacaoComponente& op : OperacoesABRASFv2())
      if (op.Metodo == tmRecepcionar || op.Metodo == tmGerar || op.Metodo == tmConsultarLote ||
          op.Metodo == tmConsultarNFSePorRps || op.Metodo == tmCancelarNFSe)
        r.push_back(op);
    r.push_back({"situacao do lote", tmConsultarSituacao, "ConsultarSituacaoLoteRpsEnvio",
                 [](Cenario& s) { s.c.ConsultarSituacao("PROT1"); },
                 [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaSituacao(); }});
    r.push_back({"consulta nfse", tmConsultarNFSe, "ConsultarNfseEnvio", [](Cenario& s) { s.c.ConsultarNFSePorNumero("7"); },
                 [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }});
    return r;
  }();
  return ops;
}

// The reference points into the static table and may be kept. A method outside the table throws,
// so a mistaken test stops there instead of running another operation.
const OperacaoComponente& OperacaoABRASFv1(TMetodo AMetodo) {
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo == AMetodo) return op;
  throw std::logic_error("operação fora da tabela do ABRASF versão 1");
}

// The file name is fixed, so each call overwrites the previous document and calls sharing a folder
// must not run at once. The file stays behind, and a later ConferirArquivosSalvos on that folder
// would count it.
std::string ValidarComSchema(const std::filesystem::path& APasta, const std::filesystem::path& ASchema,
                             const std::string& AXml) {
  const auto arquivo = APasta / "validar-schema.xml";
  testsupport::WriteFile(arquivo, AXml);
  return testsupport::ValidarContraSchema(ASchema, arquivo);
}

std::string ErrosSchema(const testsupport::TempDir& ADir, const std::filesystem::path& ASchema, const std::string& AXml) {
  return ValidarComSchema(ADir.path(), ASchema, AXml);
}

// A missing file gives an empty string, just as an empty one does, so the caller has to handle
// that case. Trimming makes blank space at the ends, such as a final newline, irrelevant; the text
// compared with it needs the same treatment.
std::string TextoGolden(const std::string& ANome) {
  const auto arquivo = testsupport::SourceDir() / "tests/nfse/providers/golden" / ANome;
  return std::filesystem::exists(arquivo) ? Trim(testsupport::ReadFile(arquivo)) : std::string();
}

const OperacaoComponente& OperacaoABRASFv2(TMetodo AMetodo) {
  for (const OperacaoComponente& op : OperacoesABRASFv2())
    if (op.Metodo == AMetodo) return op;
  throw std::logic_error("operação fora da tabela do ABRASF versão 2");
}

// Lists the names of the services a provider has switched on, reading each flag through a pointer
// to member. The result follows the table's order, so expected lists must be written in it. A new
// flag stays invisible to the tests until it gets a row here.
std::vector<std::string> ServicosOferecidos(const IVexaNFSeXProvider& AProvider) {
  using S = TVexaNFSeXServicosDispobilizados;
  static const std::pair<const char*, bool S::*> Servicos[] = {
      {"EnviarLoteAssincrono", &S::EnviarLoteAssincrono},
      {"EnviarLoteSincrono", &S::EnviarLoteSincrono},
      {"EnviarUnitario", &S::EnviarUnitario},
      {"ConsultarSituacao", &S::ConsultarSituacao},
      {"ConsultarLote", &S::ConsultarLote},
      {"ConsultarRps", &S::ConsultarRps},
      {"ConsultarNfse", &S::ConsultarNfse},
      {"ConsultarFaixaNfse", &S::ConsultarFaixaNfse},
      {"ConsultarServicoPrestado", &S::ConsultarServicoPrestado},
      {"ConsultarServicoTomado", &S::ConsultarServicoTomado},
      {"CancelarNfse", &S::CancelarNfse},
      {"SubstituirNfse", &S::SubstituirNfse},
      {"GerarToken", &S::GerarToken},
      {"EnviarEvento", &S::EnviarEvento},
      {"ConsultarEvento", &S::ConsultarEvento},
      {"ConsultarDFe", &S::ConsultarDFe},
      {"ConsultarParam", &S::ConsultarParam},
      {"ConsultarSeqRps", &S::ConsultarSeqRps},
      {"ConsultarLinkNfse", &S::ConsultarLinkNfse},
      {"ConsultarNfseChave", &S::ConsultarNfseChave},
      {"TestarEnvio", &S::TestarEnvio},
      {"ObterDANFSE", &S::ObterDANFSE},
  };
  const S& s = AProvider.ConfigGeral().ServicosDisponibilizados();
  std::vector<std::string> r;
  for (const auto& [nome, campo] : Servicos)
    if (s.*campo) r.emplace_back(nome);
  return r;
}

}  // namespace vexa::teste
