// A scene for the family tests: an NFS-e component whose catalogue holds one test
// municipality of the family, the recording transport in place of HTTP, a signer that
// only marks what it signed (unless a real certificate is asked for), and the ten
// operations of the ABRASF version 2 families as a table.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TestCerts.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa::teste {

inline constexpr const char* kURLProducao = "https://producao.cidade.teste/ws";
inline constexpr const char* kURLHomologacao = "https://homologacao.cidade.teste/ws";
inline constexpr int kMunicipioTeste = 9999901;

struct OpcoesCenario {
  std::string Provedor;
  std::string Versao;
  bool Producao = true;
  bool ComEnderecos = true;
  std::string Params;
  TAssinaturas Assinaturas = taConfigProvedor;
  // Sign with a real certificate made for the test instead of the marking signer.
  bool CertificadoReal = false;
  // With CertificadoReal: the certificate is issued by a test CA (Cenario::CA) instead of
  // being self-signed, so that signatures can be verified against that CA.
  bool CertificadoDeCA = false;
  std::string WSUser = "usuario";
  std::string WSSenha = "senha";
  std::string WSChaveAcesso = "chave-acesso";
  std::string WSChaveAutoriz = "chave-autoriz";
  std::string WSFraseSecr = "frase-secreta";
  // The catalogue's texts of each environment (production, homologation); a blank one
  // is not written.
  std::pair<std::string, std::string> NameSpace, XMLNameSpace, SoapAction;
  // Further lines of the municipality's catalogue section ("ProGerarNFSe=...").
  std::vector<std::string> Catalogo;
};

class Cenario {
public:
  explicit Cenario(const OpcoesCenario& o);

  testsupport::TempDir dir;
  TVexaNFSeX c;
  TDFeHttpTeste* http = nullptr;
  // The CA of the signing certificate (CertificadoDeCA only).
  testsupport::TestCert CA;
  // docElement|infElement of every signing, in order (marking signer only).
  std::vector<std::string> Assinados;

  // A complete invoice added to the component's list.
  TNFSe& NovaNota(const std::string& Numero = "10");
  // Queues an answer whose SOAP body holds Corpo.
  void Responder(const std::string& Corpo);
  // Queues an answer exactly as given.
  void ResponderTexto(const std::string& Texto);
  const TDFeHttpTeste::Requisicao& Ultima() const { return http->Ultima(); }
};

// The SOAP envelope Responder sends around Corpo.
std::string EnvelopeResposta(const std::string& Corpo);

// Issues one invoice (RPS 10) through the family and checks that what the municipality
// sent is kept intact: the answer carries NFS-e 321, signed by the municipality, whose
// description holds escaped characters, once with the ABRASF namespace as default on the
// answer's root and once with a prefix. RespostaHttp turns that ABRASF answer into the
// whole answer as the family's service sends it, signed where it stands (AssinarNFSe).
// Expected: success, number 321, the description read once (kDiscriminacaoLida), and the
// saved NFS-e declaring the ABRASF namespace, its signature verifying with xmlsec1.
struct TRespostaFamilia {
  std::function<std::string(const std::string& Abrasf, const std::function<std::string(const std::string&)>& AssinarNFSe)>
      RespostaHttp;
};
void ConferirRespostaIntacta(const OpcoesCenario& AOpcoes, const TRespostaFamilia& AResposta);

// Queries NFS-e 500 to 559 through the family and checks the page the service answers: the
// ABRASF answer element ARaiz holding 60 NFS-e (a page kept closed and read one NFS-e at a
// time), turned by ACorpo into the SOAP body the family's service sends (the document
// carried in CDATA or escaped). Expected: every NFS-e read in order, and kept byte for byte
// as it stands in the carried document with the namespace it takes from there; with
// ALidaNaResposta, each kept as its part of the answer as received (the response's
// EnvelopeRetorno, shared, not copied).
void ConferirPaginaPortada(const OpcoesCenario& AOpcoes, const std::string& ARaiz,
                           const std::function<std::string(const std::string& Documento)>& ACorpo,
                           bool ALidaNaResposta);

// How a family's service sends the answer to a query by range (ConsultarNFSePorFaixa):
// the scene's options, the ABRASF answer element's name, and the SOAP body around that
// document; Portado when the document is carried as text (in a CDATA section or escaped).
struct TPaginaPorFaixa {
  const char* Nome;
  OpcoesCenario Opcoes;
  std::string Raiz;
  bool Portado;
  std::function<std::string(const std::string& Documento)> Corpo;
};
// FIORILLI (the document as the body's element), and COPLAN and SAATRI each with the
// document in a CDATA section and escaped in their "outputXML".
std::vector<TPaginaPorFaixa> PaginasPorFaixa();

// The content of the request's soapenv:Body, and the start tag of its envelope.
std::string CorpoSoap(const std::string& Envelope);
std::string InicioEnvelope(const std::string& Envelope);
// An ABRASF answer element holding one error message (code, text).
std::string RespostaComErro(const std::string& Elemento, const std::string& Codigo, const std::string& Mensagem);

// One operation of the component and the response it fills.
struct OperacaoComponente {
  const char* Nome;
  TMetodo Metodo;
  const char* Envio;  // root element of the ABRASF request
  std::function<void(Cenario&)> Executar;
  std::function<TNFSeWebserviceResponse&(Cenario&)> Resposta;
};
// The ten operations the ABRASF version 2 families offer.
const std::vector<OperacaoComponente>& OperacoesABRASFv2();
// The seven of the ABRASF version 1 layout: the asynchronous lot, the unitary send, the
// lot situation, the lot query, the query by RPS, the NFS-e query by number and the
// cancellation.
const std::vector<OperacaoComponente>& OperacoesABRASFv1();

// The codes of a response's errors.
std::vector<std::string> CodigosErro(const TNFSeWebserviceResponse& r);

// The files below Pasta (sub-folders included) whose names end in Sufixo.
std::vector<std::filesystem::path> ArquivosTerminadosEm(const std::filesystem::path& Pasta, const std::string& Sufixo);


// The files saved under APasta: none may hold any of ASegredos (checked per file);
// Total counts them, Mascarados those that hold AMascarado.
struct ArquivosSalvos {
  int Total = 0;
  int Mascarados = 0;
};
ArquivosSalvos ConferirArquivosSalvos(const std::filesystem::path& APasta, const std::vector<std::string>& ASegredos,
                                      const std::string& AMascarado);

// The text content of the element at the path (local names from the root) of a
// document; "<ausente>" when a step is missing.
std::string TextoEm(const std::string& Xml, const std::vector<std::string>& Caminho);

// One error or alert whole, to compare lists of them.
struct Item {
  std::string Codigo, Descricao, Correcao = {};  // the correction is often absent
  bool operator==(const Item&) const = default;
};
std::vector<Item> Itens(const TNFSeEventoCollection& l);
void PrintTo(const Item& i, std::ostream* os);
// The alerts of a response that the service gave: its items without the lines the
// writers noted of the component's invoices (which the emission puts first).
std::vector<Item> AlertasDoServico(const TNFSeWebserviceResponse& r, TVexaNFSeX& c);

// The error item of a value the municipality's catalogue lacks, as an installation is told
// it: X999 naming the key, and in Correcao the line to add to the section ASecao (the test
// scene's municipality by default) or, for a provider value, to the provider's section (an
// address of the national standard: to that section only, where the national route reads it).
inline constexpr const char* kSecaoCenario = "[9999901] (Cidade Teste)";
// AChave: "ProNameSpace", "HomXMLNameSpace", "ProSoapAction"...
Item FaltaChave(const std::string& AProvedor, const std::string& AChave, const std::string& ASecao = kSecaoCenario);
// The address of the environment (AProducao); AOperacao, when given, the operation's own
// key beside the reception's ("GerarNFSe").
Item FaltaEndereco(const std::string& AProvedor, bool AProducao, const std::string& AOperacao = "",
                   const std::string& ASecao = kSecaoCenario);
// The catalogue key of AMetodo's own address ("ConsultarNFSeRps"); empty for the
// reception's (tmRecepcionar).
std::string ChaveEndereco(TMetodo AMetodo);
// The Params key AParametro (ADescricao: what it holds), in the municipality's section only.
Item FaltaParametro(const std::string& AProvedor, const std::string& AParametro, const std::string& ADescricao = "");

// A query's answer that carried NFS-e 321 of RPS 10 (CompNfseTeste, signed by the
// municipality) was read into the one note and saved as received: no error, the number
// and the description read once, the saved file holding each of ATrechos (the CompNfse
// start tag with the namespaces it had in the answer, ...) and its signature verifying.
void ConferirNFSeRecebida(Cenario& s, const TNFSeWebserviceResponse& r, const std::vector<std::string>& ATrechos);
// The operation of OperacoesABRASFv1 for AMetodo (std::logic_error without one).
const OperacaoComponente& OperacaoABRASFv1(TMetodo AMetodo);
// xmllint's verdict (TestXmllint) on AXml against the schema file ASchema (the
// document written into APasta first): "" when it is valid, else xmllint's
// output.
std::string ValidarComSchema(const std::filesystem::path& APasta, const std::filesystem::path& ASchema,
                             const std::string& AXml);
// xmllint's verdict on AXml (written to a file in ADir) against the schema file ASchema;
// "" when valid.
std::string ErrosSchema(const testsupport::TempDir& ADir, const std::filesystem::path& ASchema, const std::string& AXml);

// The text of tests/nfse/providers/golden/ANome, blanks at its ends trimmed; empty when
// the file is missing (so a comparison with it fails).
std::string TextoGolden(const std::string& ANome);
// ATexto equals the golden text ANome (defined with the golden tables, GoldenFamiliasSupport).
void ConferirGolden(const std::string& ANome, const std::string& ATexto);
// The operation of OperacoesABRASFv2 for AMetodo (std::logic_error without one).
const OperacaoComponente& OperacaoABRASFv2(TMetodo AMetodo);
// The names of the services the provider marks offered ("EnviarLoteAssincrono", ...), in
// the order of TVexaNFSeXServicosDispobilizados.
std::vector<std::string> ServicosOferecidos(const IVexaNFSeXProvider& AProvider);

}  // namespace vexa::teste
