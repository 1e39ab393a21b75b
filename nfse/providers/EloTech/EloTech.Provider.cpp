/*
 * Describes a password-authenticated ABRASF service as a table of settings and assembles the
 * request messages whose shape differs from the base classes. The table is built once and shared,
 * while Configuracao adjusts switches on the live configuration after the base has run. The
 * message methods do their assembly inside MensagemCompleta, and all but the test and unitary
 * sends insert a requester block that is rebuilt from the issuer configuration on each call. The
 * cancellation reply is walked level by level into the response, with one error code per missing
 * level. Parallel arrays, matched by position, convert tax regimes and deduction types to and from
 * text.
 */
#include "EloTech.Provider.hpp"

#include <array>
#include <regex>
#include <span>
#include <string>

#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

using abrasf::Elemento;
using abrasf::Valor;

namespace {

// Fills the family description from literals alone, with no issuer data, because Familia keeps a
// single copy for all instances. Each operation is registered by its method only and its other
// three fields stay empty.
TFamiliaABRASF MontarFamiliaEloTech() {
  TFamiliaABRASF f;
  for (TMetodo m : {tmRecepcionar, tmRecepcionarSincrono, tmConsultarLote, tmConsultarNFSePorFaixa,
                    tmConsultarNFSePorRps, tmConsultarNFSeServicoPrestado, tmConsultarNFSeServicoTomado,
                    tmCancelarNFSe, tmSubstituirNFSe})
    f.Operacoes.push_back(TOperacaoFamilia{m, {}, {}, {}});
  // The message itself is the body: no element around it, no header.
  f.Corpo = TCorpoFamilia{ftXml, "", "", crNenhuma};
  // The namespace is referred to by its catalogue entry, the same one assigned to c.NameSpace
  // below. Change both together, or the declared prefix and the message namespace will disagree.
  f.Namespaces = {{"nfse", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace)}};
  // Listed from the outside in: the SOAP body is taken out of the envelope first, and the text
  // clean-ups follow for the message found inside.
  f.Limpeza = {{lpCorpoSoap},
               {lpParseTextAnsi},
               {lpRemoverIdentacao},
               {lpRemoverDeclaracaoXML},
               {lpRemoverPrefixosDesnecessarios},
               {lpRemoverCaracteresDesnecessarios}};
  // The password is the one credential tied to a message here, paired with error code 120 and its
  // text.
  f.CredenciaisMensagem = {{&TEmitenteConfNFSe::WSSenha, std::string(Cod120), std::string(Desc120)}};
  // This name must stay equal to the element GerarRequerente writes the password into. Renaming it
  // there alone would leave the secret list pointing at an element that no longer occurs.
  f.ElementosSecretos = {"Senha"};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.VersaoAtrib = "2.03";
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  c.Schema = "nfse_v2_03.xsd";
  c.UseCertificateHTTP = false;
  c.Identificador = "";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};
  // Withdraws the unitary send, in step with the operation list above, which has no tmGerar entry.
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarUnitario};
  return f;
}

// Ties this provider class to proEloTech through a namespace-scope object, constructed during
// static initialisation. No other code in this file uses the object by name.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderEloTech203> RegEloTech(proEloTech);

// Special tax regime: code and description per value, the first row for retNenhum.
constexpr std::array<std::string_view, 8> kCodigosRegime = {"", "1", "2", "3", "4", "5", "6", "7"};
// Row i describes the value in row i of kValoresRegime, and the digit at the start of the text
// repeats the code of that row.
constexpr std::array<std::string_view, 8> kDescricoesRegime = {
    "Nenhum",
    "1 - Microempresa municipal",
    "2 - Estimativa",
    "3 - Sociedade de profissionais",
    "4 - Cooperativa",
    "5 - Microempresário Individual (MEI)",
    "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)",
    "7 - Optante pelo Simples Nacional"};
// The three regime arrays are matched by position: retCooperativa is at index 4, so its code is
// "4" and its description "4 - Cooperativa". A new regime needs a row at the same index in all
// three. An array left one row short still compiles, with an empty or zero element at its end.
constexpr std::array<TnfseRegimeEspecialTributacao, 8> kValoresRegime = {
    retNenhum,     retMicroempresaMunicipal,     retEstimativa,
    retSociedadeProfissionais, retCooperativa, retMicroempresarioIndividual,
    retMicroempresarioEmpresaPP, retSimplesNacional};

// Matched by position with kValoresDeducao, so tdSubEmpreitada at index 1 is written as "S" and
// "S" is read back as tdSubEmpreitada.
constexpr std::array<std::string_view, 3> kCodigosDeducao = {"M", "S", "E"};
constexpr std::array<TTipoDeducao, 3> kValoresDeducao = {tdMateriais, tdSubEmpreitada, tdEquipamento};

}  // namespace

// The local static is built on the first call, which C++ makes safe between threads, and the
// returned reference stays valid until the program ends. Every instance sees the same object, so
// nothing that varies by issuer or environment belongs in it.
const TFamiliaABRASF& TVexaNFSeProviderEloTech203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaEloTech();
  return f;
}

// The base runs first so that whatever it sets cannot overwrite the switches below.
void TVexaNFSeProviderEloTech203::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  TConfigGeral& g = ConfigGeral();
  // The service wants the verification code checked although the message does not carry it.
  g.CancPreencherCodVerificacao = true;
  g.DetalharServico = true;
  g.Particularidades().PermiteMaisDeUmServico = true;
  // Goes with PrepararConsultaLoteRps, which asks for the lot number and does not look at the
  // protocol.
  ConfigMsgDados().UsarNumLoteConsLote = true;
}

// Joins the block as plain text without prefixes, so its tags take the default namespace of the
// message they are placed in. The document is written under Cnpj in every case; there is no Cpf
// branch.
std::string TVexaNFSeProviderEloTech203::GerarRequerente(const std::string& ACNPJ, const std::string& AInscMun,
                                                         const std::string& ASenha) {
  const bool homologacao = !ContextoFamilia().Producao;
  return "<IdentificacaoRequerente><CpfCnpj><Cnpj>" + Valor(ACNPJ) + "</Cnpj></CpfCnpj><InscricaoMunicipal>" +
         Valor(AInscMun) + "</InscricaoMunicipal><Senha>" + Valor(ASenha) + "</Senha><Homologa>" +
         (homologacao ? "true" : "false") + "</Homologa></IdentificacaoRequerente>";
}

// Reads the issuer at the time of the call rather than keeping a copy, so a changed password or
// registration takes effect in the next message built.
std::string TVexaNFSeProviderEloTech203::RequerenteEmitente() {
  const TEmitenteConfNFSe& e = abrasf::Componente(FAOwner).Configuracoes().Geral().Emitente();
  return GerarRequerente(e.CNPJ, e.InscMun, e.WSSenha);
}

namespace {

// AXml with ATexto placed right after its root's start tag.
std::string NoInicioDaRaiz(const std::string& AXml, const std::string& ATexto) {
  const TRaizMensagem r = SepararRaiz(AXml);
  // Text with no root start tag comes back unchanged, without ATexto.
  if (r.Abertura.empty()) return AXml;
  // The start tag is searched for because a declaration may stand before it. Found at offset 5
  // with a length of 8, it gives fim = 13, and ATexto goes in before the character at offset 13.
  const size_t fim = AXml.find(r.Abertura) + r.Abertura.size();
  return AXml.substr(0, fim) + ATexto + AXml.substr(fim);
}

}  // namespace

// Two routes by send mode. The lot modes take the base's message and add the requester block; the
// other modes wrap Params.Xml directly and carry no requester block.
void TVexaNFSeProviderEloTech203::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  const TmodoEnvio m = Response.ModoEnvio;
  if (m != meLoteAssincrono && m != meLoteSincrono) {
    // The test send and the unitary form: the bare root with the RPS list.
    MensagemCompleta(Response, m == meTeste ? tmTeste : tmGerar, [&] {
      Response.ArquivoEnvio = Elemento(Params.Prefixo, Params.TagEnvio, Params.Xml, Params.NameSpace);
    });
    return;
  }
  // The base fills ArquivoEnvio with the finished lot, so the block can only be inserted after
  // that call; the other order would lose it.
  MensagemCompleta(Response, m == meLoteAssincrono ? tmRecepcionar : tmRecepcionarSincrono, [&] {
    TVexaNFSeProviderABRASFv2::GerarMsgDadosEmitir(Response, Params);
    Response.ArquivoEnvio = NoInicioDaRaiz(Response.ArquivoEnvio, RequerenteEmitente());
  });
}

// Checks the lot number, fills a parameter bag from the configuration and passes it to
// GerarMsgDadosConsultaLoteRps.
void TVexaNFSeProviderEloTech203::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  // A number made only of blanks counts as missing: the error is recorded and no message is built.
  // The trimmed text serves this test alone; the message carries the number as given.
  if (Trim(Response.NumeroLote).empty()) {
    AdicionarErro(Response, Cod111, Desc111);
    return;
  }
  const TConfigMsgDados& md = ConfigMsgDados();
  // A local bag is enough, as the generator reads only the prefix, root tag and namespace from it
  // and has finished with it before this method returns.
  TNFSeParamsResponse bag;
  Namespaces(md, md.ConsultarLote(), md.ConsultarLote(), bag.NameSpace, bag.Prefixo, bag.Prefixo2);
  bag.TagEnvio = md.ConsultarLote().DocElemento;
  GerarMsgDadosConsultaLoteRps(Response, bag);
}

void TVexaNFSeProviderEloTech203::GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response,
                                                               TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarLote, [&] {
    const std::string& M = Params.Prefixo;
    Response.ArquivoEnvio =
        Elemento(M, Params.TagEnvio, RequerenteEmitente() + Elemento(M, "NumeroLote", Valor(Response.NumeroLote)),
                 Params.NameSpace);
  });
}

// Here the requester block follows IdentificacaoRps, whereas in the lot, paged, cancellation and
// substitution messages it comes first. The number, series and type take the second prefix, their
// container the first.
void TVexaNFSeProviderEloTech203::GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response,
                                                              TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarNFSePorRps, [&] {
    const std::string& M = Params.Prefixo;
    const std::string& T = Params.Prefixo2;
    const std::string Ident = Elemento(T, "Numero", Valor(Response.NumeroRps)) +
                              Elemento(T, "Serie", Valor(Response.SerieRps)) +
                              Elemento(T, "Tipo", Valor(Response.TipoRps));
    Response.ArquivoEnvio =
        Elemento(M, Params.TagEnvio, Elemento(M, "IdentificacaoRps", Ident) + RequerenteEmitente(), Params.NameSpace);
  });
}

namespace {

// A paged query: the requester block, the filters the base prepared, the page.
std::string MensagemPaginadaEloTech(const std::string& ARaiz, const std::string& ARequerente,
                                    const TNFSeParamsResponse& Params, int APagina) {
  // Params.Xml is inserted as ready-made XML and is not escaped again. The page is written as
  // held: 3 gives "3", and 0 is sent as "0".
  const std::string& M = Params.Prefixo;
  return Elemento(M, ARaiz, ARequerente + Params.Xml + Elemento(M, "Pagina", std::to_string(APagina)),
                  Params.NameSpace);
}

}  // namespace

// This query and the two after it differ only in the root name and in the method handed to
// MensagemCompleta. The root is a literal in each, so Params.TagEnvio has no effect on them.
void TVexaNFSeProviderEloTech203::GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response,
                                                                    TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarNFSePorFaixa, [&] {
    Response.ArquivoEnvio = MensagemPaginadaEloTech("ConsultarNfseFaixaEnvio", RequerenteEmitente(), Params,
                                                    Response.InfConsultaNFSe().Pagina);
  });
}

void TVexaNFSeProviderEloTech203::GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                                           TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarNFSeServicoPrestado, [&] {
    Response.ArquivoEnvio = MensagemPaginadaEloTech("ConsultarNfseServicoPrestadoEnvio", RequerenteEmitente(),
                                                    Params, Response.InfConsultaNFSe().Pagina);
  });
}

void TVexaNFSeProviderEloTech203::GerarMsgDadosConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response,
                                                                         TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarNFSeServicoTomado, [&] {
    Response.ArquivoEnvio = MensagemPaginadaEloTech("ConsultarNfseServicoTomadoEnvio", RequerenteEmitente(),
                                                    Params, Response.InfConsultaNFSe().Pagina);
  });
}

void TVexaNFSeProviderEloTech203::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                           TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmCancelarNFSe, [&] {
    const std::string& M = Params.Prefixo;
    const std::string& T = Params.Prefixo2;
    const TInfCancelamento& inf = Response.InfCancelamento();
    // Params.Serie, like Params.Motivo below, is joined in as finished XML, while the number still
    // passes through Valor. The municipality comes from the family context and not from the
    // cancellation data.
    const std::string Identificacao =
        Elemento(T, "Numero", Valor(inf.NumeroNFSe)) + Params.Serie + IdentificacaoEmitente(T) +
        Elemento(T, "CodigoMunicipio", std::to_string(ContextoFamilia().CodigoMunicipio));
    // ChaveAcesso is given an empty prefix, unlike the elements around it, which take the second
    // one.
    const std::string InfPedido = Elemento(T, "IdentificacaoNfse", Identificacao) +
                                  Elemento("", "ChaveAcesso", Valor(Trim(inf.ChaveNFSe))) +
                                  Elemento(T, "CodigoCancelamento", Valor(inf.CodCancelamento)) + Params.Motivo;
    // IdAttr and NameSpace2 are attribute text for InfPedidoCancelamento, joined into one string;
    // the root carries its own NameSpace.
    Response.ArquivoEnvio = Elemento(
        M, "CancelarNfseEnvio",
        RequerenteEmitente() +
            Elemento(T, "Pedido", Elemento(T, "InfPedidoCancelamento", InfPedido, Params.IdAttr + Params.NameSpace2)),
        Params.NameSpace);
  });
}

// Works on the text instead of parsing it, so the element keeps its exact characters. The
// character required after the name stops longer names such as PedidoNovo from matching.
std::string ElementoPedido(const std::string& ACancelamento) {
  static const std::regex inicio(R"(<([A-Za-z_][\w.\-]*:)?Pedido[\s/>])");
  std::smatch m;
  if (!std::regex_search(ACancelamento, m, inicio)) return {};
  const size_t de = static_cast<size_t>(m.position(0));
  // The match includes the character after the name. A slash there means the element closes itself
  // and has no end tag to look for, so the cut runs to the next closing bracket.
  if (ACancelamento[de + static_cast<size_t>(m.length(0)) - 1] == '/') {
    const size_t fim = ACancelamento.find('>', de);
    return fim == std::string::npos ? std::string() : ACancelamento.substr(de, fim + 1 - de);
  }
  // Group 1 holds the prefix with its colon, or nothing. A start tag with "ns1:" therefore looks
  // for an end tag with "ns1:" too, and an unprefixed one ignores prefixed end tags.
  const std::string fecha = "</" + m[1].str() + "Pedido>";
  const size_t fim = ACancelamento.find(fecha, de);
  // The length runs to the end of the closing tag: a start at 10 and a 9-character end tag at 50
  // give 50 + 9 - 10 = 49. Without an end tag the result is empty.
  return fim == std::string::npos ? std::string() : ACancelamento.substr(de, fim + fecha.size() - de);
}

void TVexaNFSeProviderEloTech203::GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response,
                                                             TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmSubstituirNFSe, [&] {
    // The cut replaces the request held in the response, so later readers of PedCanc see only this
    // element. When none is found, SubstituicaoNfse holds just Params.Xml.
    Response.PedCanc = ElementoPedido(Response.PedCanc);
    const std::string& M = Params.Prefixo;
    Response.ArquivoEnvio = Elemento(
        M, Params.TagEnvio,
        RequerenteEmitente() + Elemento(M, "SubstituicaoNfse", Response.PedCanc + Params.Xml, Params.IdAttr),
        Params.NameSpace);
  });
}

// The service's own messages are collected before the structure is checked, so a refusal without
// tcRetCancelamento reports those messages and Cod209 as well. Each later level stops at the first
// missing element.
void TVexaNFSeProviderEloTech203::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* Ret = Filho(Root, "tcRetCancelamento");
    if (Ret == nullptr) {
      AdicionarErro(Response, Cod209, Desc209);
      return;
    }
    TVexaXmlNode* NfseCancelamento = Filho(Ret, "NfseCancelamento");
    if (NfseCancelamento == nullptr) {
      AdicionarErro(Response, Cod210, Desc210);
      return;
    }
    TVexaXmlNode* Confirmacao = Filho(NfseCancelamento, "ConfirmacaoCancelamento");
    if (Confirmacao == nullptr) {
      AdicionarErro(Response, Cod204, Desc204);
      return;
    }
    TRetCancelamento& rc = Response.RetCancelamento();
    // Stored before the echoed request is examined, so the date remains even when the echo is
    // absent or incomplete.
    rc.DataHora = LerData(Confirmacao, "DataHora", tcDatHor);

    // The echoed request, read as far as it goes.
    TVexaXmlNode* InfPedido = Filho(Filho(Confirmacao, "Pedido"), "InfPedidoCancelamento");
    // A missing echo is no error, because the confirmation has already been found; the remaining
    // fields are just not filled.
    if (InfPedido == nullptr) return;
    rc.Pedido().CodigoCancelamento = LerStr(InfPedido, "CodigoCancelamento");
    TVexaXmlNode* Ident = Filho(InfPedido, "IdentificacaoNfse");
    if (Ident == nullptr) return;
    TIdentificacaoNfse& id = rc.Pedido().IdentificacaoNfse;
    id.Numero = LerStr(Ident, "Numero");
    // The document may come inside CpfCnpj, as Cnpj or else Cpf, or directly as Cnpj. Whichever is
    // found goes into id.Cnpj, so that field can hold a CPF.
    if (TVexaXmlNode* CpfCnpj = Filho(Ident, "CpfCnpj")) {
      id.Cnpj = LerStr(CpfCnpj, "Cnpj");
      if (id.Cnpj.empty()) id.Cnpj = LerStr(CpfCnpj, "Cpf");
    } else {
      id.Cnpj = LerStr(Ident, "Cnpj");
    }
    id.InscricaoMunicipal = LerStr(Ident, "InscricaoMunicipal");
    id.CodigoMunicipio = LerStr(Ident, "CodigoMunicipio");
  });
}

std::string TVexaNFSeProviderEloTech203::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(t, std::span<const std::string_view>(kCodigosRegime),
                        std::span<const TnfseRegimeEspecialTributacao>(kValoresRegime));
}

// The first code is the empty string, so empty text corresponds to retNenhum.
TnfseRegimeEspecialTributacao TVexaNFSeProviderEloTech203::StrToRegimeEspecialTributacao(bool& ok,
                                                                                        std::string_view s) {
  return StrToEnumerado(ok, s, std::span<const std::string_view>(kCodigosRegime),
                        std::span<const TnfseRegimeEspecialTributacao>(kValoresRegime));
}

// Uses the same value table as the code conversion but a different text table: retEstimativa gives
// "2 - Estimativa" here and "2" in RegimeEspecialTributacaoToStr.
std::string TVexaNFSeProviderEloTech203::RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(t, std::span<const std::string_view>(kDescricoesRegime),
                        std::span<const TnfseRegimeEspecialTributacao>(kValoresRegime));
}

// Only materials, subcontracting and equipment have a row in the deduction tables.
std::string TVexaNFSeProviderEloTech203::TipoDeducaoToStr(TTipoDeducao t) {
  return EnumeradoToStr(t, std::span<const std::string_view>(kCodigosDeducao),
                        std::span<const TTipoDeducao>(kValoresDeducao));
}

TTipoDeducao TVexaNFSeProviderEloTech203::StrToTipoDeducao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, std::span<const std::string_view>(kCodigosDeducao),
                        std::span<const TTipoDeducao>(kValoresDeducao));
}

}  // namespace vexa
