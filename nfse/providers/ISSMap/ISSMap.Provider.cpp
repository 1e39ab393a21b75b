/*
 * Turns each invoice operation into one HTTP request and reduces the answer to success or one
 * error. A Preparar method checks its input, then leaves the verb in FpMethod and the path in
 * FpPath, with a body in ArquivoEnvio when it posts. CriarServiceClient reads those two fields
 * when it builds the client, so it must run after the preparation of the same operation. The
 * client passes the message on unchanged, and the TratarRetorno methods share one routine that
 * parses the answer and sets Sucesso. The city code read in Configuracao goes into each path and
 * is checked first.
 */
#include "ISSMap.Provider.hpp"

#include "VexaHttpClient.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSMap> RegISSMap(proISSMap);

// Also the text for a code that is not a number: ProcessarMensagemErros turns such a code into 0,
// which the table does not hold.
constexpr const char* kNaoCatalogado = "Código de erro não catalogado";

// Texto points at a string literal, so a row owns no memory and the table can be constexpr.
struct TCodigoErro {
  int Codigo;
  const char* Texto;
};

// The result codes of the service.
constexpr TCodigoErro kCodigosErro[] = {
    {100, "Processo concluído com sucesso"},
    {200, "Erro no recebimento dos dados"},
    {201, "Código da chave de criptografia (campo Key) Inválida"},
    {202, "Erro de criptografia"},
    {203, "Cadastro Contribuinte Mobiliário (CCM) não existe"},
    {204, "CNPJ/CPF do prestador não é a mesma do CCM dono da chave"},
    {205, "Senha Incorreta ou Inválida"},
    {206, "RPS Inválida (Não encontrou a RPS)"},
    {207, "RPS foi cancelada"},
    {208, "RPS possui uma solicitação de cancelamento"},
    {209, "O prazo para cancelamento da nota expirou"},
    {210, "Bloqueio de Competencia - Notas em aberto para geração de guia de ISSQN"},
    {212, "Contribuinte não liberado para emitir de RPS"},
    {213, "Contribuinte está bloqueado no sistema IssMap"},
    {221, "Erro na validação do campo Número da RPS"},
    {222, "Erro na validação do campo Data/Hora de Emissão da Nota"},
    {223, "Erro na validação do campo Descrição do Serviço da Nota"},
    {224, "Erro na validação do campo Flag de Cancelamento da Nota"},
    {225, "Erro na validação do campo Motivo do Cancelamento da Nota"},
    {226, "Erro na validação do campo Flag Retido na Fonte"},
    {227, "Erro na validação do campo Local de Execução"},
    {228, "Erro na validação do campo Código do Serviço Prestado"},
    {229, "Erro na validação do campo Serviço Prestado"},
    {230, "Erro na validação do campo Valor da Nota"},
    {231, "Erro na validação do campo Valor das Deduções"},
    {232, "Erro na validação do campo Valor da Base de Cálculo"},
    {233, "Erro na validação do campo Alíquota"},
    {234, "Erro na validação do campo Valor do ISS"},
    {235, "Retenção não permitida"},
    {236, "Retenção não permitida para pessoa física"},
    {237, "E-mail Tomador Obrigatório em retenções"},
    {241, "Erro na validação do campo CPF/CNPJ do Prestador"},
    {242, "Erro na validação do campo Nome/Razão do Prestador"},
    {243, "Erro na validação do campo Endereço do Prestador"},
    {244, "Erro na validação do campo Cidade do Prestador"},
    {245, "Erro na validação do campo de Inscrição Municipal do Prestador"},
    {246, "Erro na validação do campo Inscrição Estadual/Registro Geral do Prestador"},
    {247, "Erro na validação do campo Estado do Prestador"},
    {248, "Erro na validação do campo CEP do Prestador"},
    {249, "Erro na validação do campo Email do Prestador"},
    {251, "Erro na validação do campo CPF/CNPJ do Tomador"},
    {252, "Erro na validação do campo Nome/Razão do Tomador"},
    {253, "Erro na validação do campo Endereço do Tomador"},
    {254, "Erro na validação do campo Cidade do Tomador"},
    {255, "Erro na validação do campo Inscrição Municipal do Tomador"},
    {256, "Erro na validação do campo Inscrição Estadual/Registro Geral do Tomador"},
    {257, "Erro na validação do campo Estado do Tomador"},
    {258, "Erro na validação do campo CEP do Tomador"},
    {259, "Erro na validação do campo Email do Tomador"},
    {261, "Erro na validação da Pass"},
    {262, "Erro na validação da Key"},
    {271, "Erro de validação na porcentagem do campo porcentagemPIS"},
    {272, "Erro de validação na porcentagem do campo porcentagemCOFINS"},
    {273, "Erro de validação na porcentagem do campo porcentagemCSLL"},
    {274, "Erro de validação na porcentagem do campo porcentagemIRRF"},
    {275, "Erro de validação na porcentagem do campo porcentagemINSS"},
    {276, "Erro de validação na porcentagem do campo porcentagemOutros"},
    {281, "Erro de validação no valor do campo valorPIS"},
    {282, "Erro de validação no valor do campo valorCOFINS"},
    {283, "Erro de validação no valor do campo valorCSLL"},
    {284, "Erro de validação no valor do campo valorIRRF"},
    {285, "Erro de validação no valor do campo valorINSS"},
    {286, "Erro de validação no valor do campo valorOutros"},
    {290, "Erro na validação do serviço"},
    {294, "Sua cidade não permite este serviço"},
    {295, "Solicitação de Integração Pendente"},
    {296, "Solicitação Indeferida"},
    {297, "Integração Bloqueada"},
    {298, "Emissão de RPS não permitida em Homologação"},
    {299, "Sua cidade não possui emissão de RPS"},
};

// X003 of this family counts the documents as DPS.
std::string DescExcessoDPS(int AMaximo, int AQuantidade) {
  // With AMaximo 1 and AQuantidade 3 the text ends in "(máximo de 1 DPS) excedido. Quantidade
  // atual: 3".
  return "Conjunto de DPS transmitidos (máximo de " + std::to_string(AMaximo) +
         " DPS) excedido. Quantidade atual: " + std::to_string(AQuantidade);
}

// The first element named "rps" (any prefix, any letter case) at or below ANode.
const TVexaXmlNode* PrimeiroRps(const TVexaXmlNode* ANode) {
  // A null root, a text node or a comment ends its branch here, so callers need no check of their
  // own before the search.
  if (!ANode || ANode->NodeType() != ntElement) return nullptr;
  // The node is tested before its children, so the outermost match wins and an "rps" nested inside
  // another one is not reached.
  if (LowerCase(ANode->LocalName()) == "rps") return ANode;
  for (const TVexaXmlNode* f : ANode->Childrens())
    if (const TVexaXmlNode* r = PrimeiroRps(f)) return r;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceISSMap::Enviar(const std::string& AMSG) {
  // Stored before the call, so the field holds the message even when Executar raises.
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

std::string TVexaNFSeXWebserviceISSMap::GerarNFSe(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }

std::string TVexaNFSeXWebserviceISSMap::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}

std::string TVexaNFSeXWebserviceISSMap::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}

std::string TVexaNFSeXWebserviceISSMap::ConsultarLinkNFSe(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}

std::string TVexaNFSeXWebserviceISSMap::Cancelar(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }

std::string TVexaNFSeXWebserviceISSMap::MascararCredenciais(const std::string& ATexto) {
  // The base masking runs first and its result is masked again. "Key" is listed beside "pass"
  // because CartaCancelamento writes the access key without enciphering it.
  return MascararElementos(TVexaNFSeXWebserviceNoSoap::MascararCredenciais(ATexto), {"Key", "pass"});
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderISSMap::Configuracao() {
  // The base runs first so that the assignments below override what it sets; called last, it could
  // undo them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.UseCertificateHTTP = false;
  g.ModoEnvio = meUnitario;
  g.ConsultaNFSe = false;
  // These flags mirror the credentials the requests use: WSSenha goes into the cancellation
  // letter, WSChaveAcesso is its "Key" field and WSChaveAutoriz is the key of the cipher. No
  // request here uses a certificate.
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerLogin = true;
  g.Autenticacao().RequerChaveAcesso = true;
  g.Autenticacao().RequerChaveAutorizacao = true;
  // Each operation switched on here has its own Preparar and TratarRetorno pair below; keep the
  // two in step.
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = true;
  s.ConsultarRps = true;
  s.ConsultarLinkNfse = true;
  s.CancelarNfse = true;
  SetXmlNameSpace("");
  GetConfigSchemas().Validar = false;
  // Read once, at configuration time: a later change to the Params value is not seen until
  // Configuracao runs again.
  FpCodigoCidade = Trim(g.Params().ValorParametro("CodigoCidade"));
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderISSMap::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this needs this provider to be held by a shared_ptr already. The writer keeps only
  // a plain pointer to ANFSe, so the invoice must outlive it.
  auto w = TNFSeWClass::Criar<TNFSeW_ISSMap>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderISSMap::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_ISSMap>(shared_from_this());
  r->NFSe = &ANFSe;
  // The key is copied when the reader is created. Without a configuration it stays empty, and the
  // reader then skips an enciphered RPS with an alert instead of failing here.
  if (const TConfiguracoesNFSe* c = ConfiguracoesNFSe()) r->ChaveAutoriz = c->Geral().Emitente().WSChaveAutoriz;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderISSMap::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  // The address and FpPath are joined with nothing between them; the slash comes from FpPath. The
  // provider holds one path and one verb at a time, so preparing a second operation before this
  // call would send the first one to the wrong place.
  return std::make_unique<TVexaNFSeXWebserviceISSMap>(Owner(), AMetodo, URL + FpPath, FpMethod, "application/xml");
}

std::string TVexaNFSeProviderISSMap::PrepararRpsParaLote(const std::string& aXml) {
  TVexaXmlDocument doc;
  doc.LoadFromXml(aXml);
  // Only the content of the element found is kept: the wrapper is written anew, so its prefix,
  // letter case and attributes are dropped. A document without such an element gives an empty
  // "rps" wrapper, not an error.
  const TVexaXmlNode* rps = PrimeiroRps(doc.Root());
  return "<rps>" + (rps ? rps->InnerXml() : std::string()) + "</rps>";
}

std::string TVexaNFSeProviderISSMap::SemChaveAcesso(const std::string& ATexto) const {
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  // Two passes: the first masks the "Key" element whatever it holds, the second masks the
  // configured key wherever else it occurs in the text. Without a configuration only the first
  // applies.
  const std::string texto = MascararElementos(ATexto, {"Key"});
  return cfg ? MascararSegredos(texto, {cfg->Geral().Emitente().WSChaveAcesso}) : texto;
}

std::string TVexaNFSeProviderISSMap::TextoArquivoRps(const TNotaFiscal& aNota) {
  // Only the returned text is masked. The invoice is const here and keeps its own XML, from which
  // PrepararEmitir builds the request body.
  return SemChaveAcesso(TVexaNFSeProviderProprio::TextoArquivoRps(aNota));
}

std::string TVexaNFSeProviderISSMap::TextoArquivoLote(const std::string& ALote) { return SemChaveAcesso(ALote); }

// For example, the segments "35" and "a/b" give "/35/a%2Fb": the slash inside the value is encoded
// and adds no path step, while ".." becomes "%2E%2E".
std::string TVexaNFSeProviderISSMap::Caminho(std::initializer_list<std::string> ASegmentos) {
  std::string r;
  for (const std::string& s : ASegmentos) {
    std::string segmento = platform::PercentEncode(s);
    // "." and ".." are path steps, not values.
    if (segmento.find_first_not_of('.') == std::string::npos)
      segmento = StringReplace(segmento, ".", "%2E", rfReplaceAll);
    // An empty segment still adds its slash, so the segments after it keep their position.
    r += "/" + segmento;
  }
  return r;
}

// Does not stop at the first gap: a missing city code and a missing key are both recorded in one
// call. The result counts all errors in Response, so one recorded earlier by the caller also makes
// it false.
bool TVexaNFSeProviderISSMap::ConferirConfiguracao(TNFSeWebserviceResponse& Response, bool ACifra) {
  // The key the municipality's catalogue section lacks, with the line to add.
  if (Trim(FpCodigoCidade).empty()) RegistrarFalta(Response, FaltaParametroCatalogo("CodigoCidade"));
  if (ACifra && ConfiguracoesNFSeObrigatoria().Geral().Emitente().WSChaveAutoriz.empty())
    AdicionarErro(Response, Cod125, Desc125);
  return Response.Erros().Count() == 0;
}

void TVexaNFSeProviderISSMap::PrepararEmitir(TNFSeEmiteResponse& Response) {
  TNotasFiscais& notas = abrasf::Componente(Owner()).NotasFiscais();
  const int n = notas.Count();
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, DescExcessoDPS(Response.MaxRps, n));
  // The configuration is checked only when the invoice count is right: three invoices against a
  // maximum of one give X003 alone, even if the city code is missing too.
  if (Response.Erros().Count() > 0 || !ConferirConfiguracao(Response, true)) return;

  std::string envio;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    // A lot number the invoice already carries is kept; only an empty one takes the number of the
    // request.
    if (nota.NFSe().NumeroLote.empty()) nota.NFSe().NumeroLote = Response.NumeroLote;
    // Must come before the next line, which reads the XmlRps this call fills in.
    PrepararRps(nota, false, "", "");
    envio += nota.XmlRps;
  }
  Response.ArquivoEnvio = envio;
  FpMethod = "POST";
  // Only taHomologacao selects the test path; any other environment value goes to production. City
  // "123" in homologation gives "/teste/enviar/123".
  FpPath = (AmbienteComponente() == taHomologacao ? "/teste/enviar" : "/novo/enviar") + Caminho({FpCodigoCidade});
}

void TVexaNFSeProviderISSMap::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  if (FaltaValor(Response, {{Response.NumeroRps, Cod102, Desc102}, {Response.CNPJCPFTomador, Cod127, Desc127}}))
    return;
  // False because a query enciphers nothing, so a missing authorisation key does not block it.
  if (!ConferirConfiguracao(Response, false)) return;
  FpMethod = "GET";
  FpPath = "/consulta" + Caminho({FpCodigoCidade, ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ,
                                  Response.CNPJCPFTomador, Response.NumeroRps});
}

void TVexaNFSeProviderISSMap::PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  const int64_t numero = Response.InfConsultaLinkNFSe().NumeroRps;
  // The numeric field wins when it is above zero: 45 gives "45". Zero or a negative number falls
  // back to the text field, which may be empty and then raises X102.
  const std::string rps = numero > 0 ? std::to_string(numero) : Response.NumeroRps;
  if (FaltaValor(Response, {{rps, Cod102, Desc102}}) || !ConferirConfiguracao(Response, false)) return;
  FpMethod = "GET";
  FpPath = "/QRCode" + Caminho({FpCodigoCidade, ConfiguracoesNFSeObrigatoria().Geral().Emitente().CNPJ, rps});
}

std::string TVexaNFSeProviderISSMap::CartaCancelamento(const TCifraISSMap& ACifra, const std::string& ACNPJ,
                                                       const std::string& ATomador, const std::string& AChaveAcesso,
                                                       const std::string& AMotivo, int64_t ANumeroRps,
                                                       const std::string& ASenha) {
  // Values are enciphered first and escaped afterwards, so a receiver that parses the XML gets
  // back the exact enciphered text. The access key skips the cipher but is still escaped.
  auto Campo = [](const char* ATag, const std::string& AValor) {
    return std::string("<") + ATag + ">" + EscaparTextoXml(AValor) + "</" + ATag + ">";
  };
  return "<cartaCancelamento>" + Campo("cpf_cnpj_pre", ACifra.Texto(ACNPJ)) +
         Campo("cpf_cnpj_tom", ACifra.Texto(ATomador)) + Campo("Key", AChaveAcesso) +
         Campo("motivoCancelamento", ACifra.Texto(AMotivo)) +
         Campo("num_RPS", ACifra.Texto(std::to_string(ANumeroRps))) + Campo("pass", ACifra.Texto(ASenha)) +
         "</cartaCancelamento>";
}

void TVexaNFSeProviderISSMap::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // Tested apart from the text fields below because the number is an integer: converted to text, 0
  // would be "0", which is not empty and would pass as present.
  if (inf.NumeroRps == 0) {
    AdicionarErro(Response, Cod102, Desc102);
    return;
  }
  if (FaltaValor(Response, {{inf.CNPJCPFTomador, Cod127, Desc127}, {inf.MotCancelamento, Cod110, Desc110}})) return;
  if (!ConferirConfiguracao(Response, true)) return;
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // Built only after ConferirConfiguracao has passed with its cipher flag set, so the key is not
  // empty here.
  const TCifraISSMap cifra(e.WSChaveAutoriz);
  Response.ArquivoEnvio = CartaCancelamento(cifra, e.CNPJ, inf.CNPJCPFTomador, e.WSChaveAcesso, inf.MotCancelamento,
                                            inf.NumeroRps, e.WSSenha);
  FpMethod = "POST";
  FpPath = "/cancela" + Caminho({FpCodigoCidade});
}

// ---------------------------------------------------------------------------------------
// Answers

std::string TVexaNFSeProviderISSMap::DescricaoErro(int ACodigo) {
  // A linear search in which the first matching row wins, so a code must appear only once in the
  // table.
  for (const TCodigoErro& c : kCodigosErro)
    if (c.Codigo == ACodigo) return c.Texto;
  return kNaoCatalogado;
}

void TVexaNFSeProviderISSMap::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                     const std::string&, const std::string&) {
  const std::string codigo = LerStr(RootNode, "codigo");
  // Compared as text, so only the exact string "100" counts as success; an empty code is recorded
  // as an error.
  if (codigo == "100") return;
  TNFSeEventoCollectionItem& item = Response.Erros().New();
  item.Codigo = codigo;
  // The number serves only to look up the text. Codigo keeps what the service sent, so an
  // unreadable code can still be seen in the error.
  item.Descricao = DescricaoErro(StrToIntDef(codigo, 0));
  item.Correcao.clear();
}

void TVexaNFSeProviderISSMap::TratarRetorno(TNFSeWebserviceResponse& Response) {
  // An empty answer is reported as its own error and never reaches the parser.
  if (Response.ArquivoRetorno.empty()) {
    AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  try {
    TVexaXmlDocument doc;
    doc.LoadFromXml(Response.ArquivoRetorno);
    ProcessarMensagemErros(doc.Root(), Response, "", "");
    // Success depends on every error in Response, not just the one this answer may have added.
    Response.Sucesso = Response.Erros().Count() == 0;
  } catch (const std::exception& E) {
    // A malformed answer ends here as a reading error, so a parse exception does not reach the
    // caller. Sucesso is reset in case it was set earlier.
    Response.Sucesso = false;
    AdicionarErroLeitura(Response, E);
  }
}

void TVexaNFSeProviderISSMap::TratarRetornoEmitir(TNFSeEmiteResponse& Response) { TratarRetorno(Response); }

void TVexaNFSeProviderISSMap::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TratarRetorno(Response);
}

void TVexaNFSeProviderISSMap::TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  TratarRetorno(Response);
}

void TVexaNFSeProviderISSMap::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  TratarRetorno(Response);
}

}  // namespace vexa
