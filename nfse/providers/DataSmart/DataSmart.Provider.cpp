/*
 * Sends the four DataSmart operations with a login in the body and turns each answer into response
 * fields and loaded notes. The family description names the elements and the path that unwraps the
 * answer, and the client builds the body from it. Each answer handler gives LerResposta a function
 * that receives the root, lets LerPortao take an answer made of service messages, and only then
 * reads the operation's own data. Send and query by RPS match an NFS-e to a sent note through
 * CarregarPorRps, the range query makes new notes, and cancellation fills only the response.
 */
#include "DataSmart.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderABRASFv2.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::Componente;
using abrasf::LerResposta;
using abrasf::Valor;

// The municipality's alias in the service: the Params value in production, the
// service's demonstration base otherwise.
const TTextoFamilia& AliasCidade() {
  // Both the list of required values and the login block use this one definition, so the value
  // that is checked is the value that is sent.
  static const TTextoFamilia t =
      TTextoFamilia::ParametroEmProducao("AliasCidade", "BANCO_DEMONSTRACAO").Obrigatorio();
  return t;
}

TFamiliaABRASF MontarFamiliaDataSmart() {
  // Each row holds exactly two element names, in the order MontarCorpo reads them. The range query
  // unwraps two levels more than the others, so its root can be GerarNfseResposta itself, a case
  // LerPortao handles.
  TFamiliaABRASF f;
  // Operation element and message element, siblings in the body.
  f.Operacoes = {
      {tmGerar, {"dat:GerarNfse", "nfse:GerarNfseEnvio"}, "GerarNfse", {"return", "outputXML"}},
      {tmConsultarNFSePorRps,
       {"dat:ConsultarNfsePorRps", "nfse:ConsultarNfsePorRpsEnvio"},
       "ConsultarNfsePorRps",
       {"return", "outputXML"}},
      {tmConsultarNFSePorFaixa,
       {"dat:ConsultarNfseFaixa", "nfse:ConsultarNfseFaixaEnvio"},
       "ConsultarNfseFaixa",
       {"return", "outputXML", "gerarNfseResponse", "GerarNfseResposta"}},
      {tmCancelarNFSe, {"dat:CancelarNfse", "nfse:CancelarNfseEnvio"}, "CancelarNfse", {"return", "outputXML"}},
  };
  // The login travels in the message element; the kit checks user and password.
  f.Corpo = {ftEscapado, "nfseCabecMsg", "nfseDadosMsg", crUsuarioSenhaNoCorpo};
  // One catalogue value feeds both the action and the "dat" prefix, which keeps the two in step.
  const TTextoFamilia servico = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  f.AcaoBase = servico;
  f.Namespaces = {{"dat", servico}, {"nfse", TTextoFamilia::Fixo(NameSpaceABRASFv2)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};
  f.Exigidos = {AliasCidade()};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.ModoEnvio = meUnitario;
  c.UseCertificateHTTP = false;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin};
  // These are the services without a row in Operacoes. Bringing one back takes a row there as well
  // as its removal from this list.
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarLoteAssincrono,
                         &TVexaNFSeXServicosDispobilizados::EnviarLoteSincrono,
                         &TVexaNFSeXServicosDispobilizados::ConsultarLote,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoPrestado,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoTomado,
                         &TVexaNFSeXServicosDispobilizados::SubstituirNfse};
  return f;
}

// No version list is given, unlike a family that registers one class for each layout.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderDataSmart202> RegDataSmart(proDataSmart);

// The RPS number an NFS-e names; empty when a step of the path is missing.
TVexaXmlNode* IdentificacaoRpsDe(TVexaXmlNode* AInfNfse) {
  TVexaXmlNode* no = Filho(Filho(AInfNfse, "DeclaracaoPrestacaoServico"), "InfDeclaracaoPrestacaoServico");
  return Filho(Filho(no, "Rps"), "IdentificacaoRps");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceDataSmart202::GetDadosUsuario() {
  const TVexaNFSeXWebserviceDados d = Dados();
  return "<Username>" + Valor(d.WSUser) + "</Username><Password>" + Valor(d.WSSenha) + "</Password><Prefeitura>" +
         Valor(Contexto().Resolver(AliasCidade())) + "</Prefeitura>";
}

// Builds the two siblings from the row: for tmGerar, dat:GerarNfse comes first and
// nfse:GerarNfseEnvio follows, closed after the login block. The href "#1" and the id "1" must
// stay in agreement, since that reference is the only link between them.
std::string TVexaNFSeXWebserviceDataSmart202::MontarCorpo(const TOperacaoFamilia& AOperacao,
                                                          const std::string& ACabecalho, const std::string& AMSG) {
  // at() throws when a row has fewer than two names, so an incomplete row stops here and no
  // half-built body is sent.
  const std::string& operacao = AOperacao.Elementos.at(0);
  const std::string& mensagem = AOperacao.Elementos.at(1);
  // Header and message are escaped here, but the login block is added as it is because
  // GetDadosUsuario has already escaped its values.
  return "<" + operacao + "><parameters href=\"#1\"/></" + operacao + "><" + mensagem + " id=\"1\"><nfseCabecMsg>" +
         EscaparTextoXml(ACabecalho) + "</nfseCabecMsg><nfseDadosMsg>" + EscaparTextoXml(AMSG) + "</nfseDadosMsg>" +
         GetDadosUsuario() + "</" + mensagem + ">";
}

// ---------------------------------------------------------------------------------------
// Provider

const TFamiliaABRASF& TVexaNFSeProviderDataSmart202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaDataSmart();
  return f;
}

void TVexaNFSeProviderDataSmart202::Configuracao() {
  // The kit's configuration goes first, so the two settings below have the last word.
  TVexaNFSeProviderFamilia::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Autenticacao().RequerCertificado = false;
}

// True tells the caller to stop, whether or not the messages produced an error. False means that
// nothing was read and the answer is still to be handled.
bool TVexaNFSeProviderDataSmart202::LerPortao(TVexaXmlNode* Root, TNFSeWebserviceResponse& Response) {
  TVexaXmlNode* Portao = Filho(Root, "gerarNfseResponse");
  TVexaXmlNode* Mensagens = nullptr;
  if (Portao != nullptr) {
    Mensagens = Filho(Portao, "GerarNfseResposta");
    // Without the inner element the messages are looked for directly under gerarNfseResponse.
    if (Mensagens == nullptr) Mensagens = Portao;
  } else if (Root->LocalName() == "GerarNfseResposta") {
    // The range query's answer walk ends there when the service answered with its messages.
    Mensagens = Root;
  }
  if (Mensagens == nullptr) return false;
  ProcessarMensagemErros(Mensagens, Response);
  return true;
}

TVexaXmlNode* TVexaNFSeProviderDataSmart202::InfNfseDe(TVexaXmlNode* AComp) {
  return Filho(NfseDoCompNfse(AComp), "InfNfse");
}

bool TVexaNFSeProviderDataSmart202::CarregarPorRps(TVexaXmlNode* AComp, TIndiceNotas& AEnviadas) {
  TVexaXmlNode* InfNfse = InfNfseDe(AComp);
  TRpsDaResposta Rps = RpsDaResposta(IdentificacaoRpsDe(InfNfse));
  // The check comes before the index is consulted, so a CompNfse without an RPS number uses up
  // none of the sent notes.
  if (Rps.Numero.empty()) return false;
  // The provider is part of the match, so it must be filled in before PorRps searches the index.
  Rps.CnpjPrestador = abrasf::PrestadorDaNfse(InfNfse);
  SalvarXmlNfse(CarregarXmlNfse(AEnviadas.PorRps(Rps), *AComp));
  return true;
}

void TVexaNFSeProviderDataSmart202::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    if (LerPortao(Root, Response)) return;
    const TVexaXmlNodeArray Comps = Filhos(Root, "CompNfse");
    // One index for the answer: each invoice sent takes one of its NFS-e.
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    // One loaded NFS-e is enough to avoid the error after the loop, even if others in the answer
    // named no RPS.
    bool carregou = false;
    for (TVexaXmlNode* Comp : Comps) {
      if (TVexaXmlNode* InfNfse = InfNfseDe(Comp)) {
        // Each pass overwrites these fields: if the answer holds notes 10 and 11, the response
        // ends with 11 while both are still loaded.
        Response.NumeroNota = LerStr(InfNfse, "Numero");
        Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
        // The cast writes the base class's CodigoVerificacao, so code that sees only the base type
        // finds the same value.
        static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
        Response.Data = DateOf(LerData(InfNfse, "DataEmissao", tcDatHor));
      }
      // The call stands left of the "or" on purpose. With the operands swapped, a first success
      // would short-circuit the rest and the second of two NFS-e would never be loaded.
      carregou = CarregarPorRps(Comp, enviadas) || carregou;
    }
    if (!carregou) AdicionarErro(Response, Cod203, Desc203);
  });
}

void TVexaNFSeProviderDataSmart202::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    if (LerPortao(Root, Response)) return;
    TVexaXmlNode* Comp = Filho(Root, "CompNfse");
    if (Comp == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // The cancellation is read on its own and does not end the handler: a cancelled note still
    // gives its number and is loaded below.
    if (TVexaXmlNode* Confirmacao = Filho(Filho(Comp, "NfseCancelamento"), "Confirmacao")) {
      Response.DataCanc = LerData(Confirmacao, "DataHora", tcDatHor);
      Response.DescSituacao = "Nota Cancelada";
    }
    if (TVexaXmlNode* InfNfse = InfNfseDe(Comp)) {
      Response.NumeroNota = LerStr(InfNfse, "Numero");
      Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
      static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
      Response.Data = DateOf(LerData(InfNfse, "DataEmissao", tcDatHor));
    }
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    // The response fields are already set at this point, so an NFS-e without an RPS number leaves
    // its number and code in the response together with the error.
    if (!CarregarPorRps(Comp, enviadas)) AdicionarErro(Response, Cod203, Desc203);
  });
}

void TVexaNFSeProviderDataSmart202::TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    if (LerPortao(Root, Response)) return;
    // A page: every NFS-e is an invoice of its own.
    bool carregou = false;
    for (TVexaXmlNode* Comp : Filhos(Root, "CompNfse")) {
      // A CompNfse without invoice data is skipped and does not count as loaded; a page made only
      // of these ends in the error below.
      if (InfNfseDe(Comp) == nullptr) continue;
      // The null note asks for a new one, so notes already in the component are not matched or
      // replaced.
      SalvarXmlNfse(CarregarXmlNfse(nullptr, *Comp));
      carregou = true;
    }
    if (!carregou) AdicionarErro(Response, Cod203, Desc203);
  });
}

void TVexaNFSeProviderDataSmart202::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    if (LerPortao(Root, Response)) return;
    TVexaXmlNode* Retorno = Filho(Root, "cancelarNfseResponse");
    if (Retorno == nullptr) {
      AdicionarErro(Response, Cod209, Desc209);
      return;
    }
    // A missing step yields null for the whole chain, so the single check below covers all three
    // levels and they share one error.
    TVexaXmlNode* NfseCancelamento =
        Filho(Filho(Filho(Retorno, "CancelarNfseResposta"), "RetCancelamento"), "NfseCancelamento");
    if (NfseCancelamento == nullptr) {
      AdicionarErro(Response, Cod210, Desc210);
      return;
    }
    TVexaXmlNode* Confirmacao = Filho(NfseCancelamento, "Confirmacao");
    if (Confirmacao == nullptr) {
      AdicionarErro(Response, Cod204, Desc204);
      return;
    }
    TRetCancelamento& rc = Response.RetCancelamento();
    // The date is stored before the echoed request is looked at, so it is kept even when the
    // request is incomplete.
    rc.DataHora = LerData(Confirmacao, "DataHora", tcDatHor);
    TVexaXmlNode* InfPedido = Filho(Filho(Confirmacao, "Pedido"), "InfPedidoCancelamento");
    rc.Pedido().CodigoCancelamento = LerStr(InfPedido, "CodigoCancelamento");
    TVexaXmlNode* Ident = Filho(InfPedido, "IdentificacaoNfse");
    // The confirmation is already recorded, so a missing invoice identification ends the reading
    // without an error.
    if (Ident == nullptr) return;
    TIdentificacaoNfse& id = rc.Pedido().IdentificacaoNfse;
    id.Numero = LerStr(Ident, "Numero");
    id.InscricaoMunicipal = LerStr(Ident, "InscricaoMunicipal");
    id.CodigoMunicipio = LerStr(Ident, "CodigoMunicipio");
    if (TVexaXmlNode* CpfCnpj = Filho(Ident, "CpfCnpj")) {
      id.Cnpj = LerStr(CpfCnpj, "Cnpj");
      // The Cnpj field also takes a CPF: when the answer has no Cnpj, the eleven-digit number is
      // stored here.
      if (id.Cnpj.empty()) id.Cnpj = LerStr(CpfCnpj, "Cpf");
    }
  });
}

}  // namespace vexa
